#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/GenericReactionSketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace sketchertest {

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Molecule:
        return "molecule sketcher";
    case Kind::Query:
        return "query sketcher";
    case Kind::Reaction:
        return "reaction sketcher";
    }
    return "";
}

Sketch::Sketch(Kind kind) : kind(kind)
{
    switch (kind) {
    case Kind::Molecule: {
        auto* sketcher = new ChemistrySketcherWidget;
        view = sketcher->diagramWidget();
        widget.reset(sketcher);
        break;
    }
    case Kind::Query: {
        auto* sketcher = new QuerySketcherWidget;
        view = sketcher->diagramWidget();
        widget.reset(sketcher);
        break;
    }
    case Kind::Reaction: {
        auto* sketcher = new GenericReactionSketcherWidget;
        view = sketcher->diagramWidget();
        widget.reset(sketcher);
        break;
    }
    }
    widget->resize(640, 460);
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    view->setFocus();
}

void Sketch::keys(int key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(view, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

void Sketch::paste(const char* text) const
{
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
    keys(Qt::Key_V);
}

QAbstractButton* Sketch::button(const char* molecularName, const char* reactionName) const
{
    const char* name = kind == Kind::Reaction ? reactionName : molecularName;
    auto* found = widget->findChild<QAbstractButton*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void Sketch::reset() const
{
    if (QAbstractButton* reset = button("reset_button_", "resetButton_"))
        QTest::mouseClick(reset, Qt::LeftButton);
    QApplication::processEvents();
}

void Sketch::clean() const
{
    if (QAbstractButton* clean = button("clean_button_", "cleanButton_"))
        QTest::mouseClick(clean, Qt::LeftButton);
    QApplication::processEvents();
}

void Sketch::clickTool(const char* name) const
{
    // The molecular sketchers name their buttons "draw_button_", the reaction one "drawButton_".
    std::string molecular = std::string(name) + "_button_";
    std::string reaction = std::string(name) + "Button_";
    if (QAbstractButton* tool = button(molecular.c_str(), reaction.c_str()))
        QTest::mouseClick(tool, Qt::LeftButton);
    QApplication::processEvents();
}

QMenu* Sketch::buttonMenu(const char* name) const
{
    std::string molecular = std::string(name) + "_button_";
    std::string reaction = std::string(name) + "Button_";
    auto* tool = qobject_cast<QToolButton*>(button(molecular.c_str(), reaction.c_str()));
    return tool ? tool->menu() : nullptr;
}

GraphicsAtom* Sketch::firstAtom() const
{
    return heavyAtomAt(*view, 0);
}

std::string Sketch::written() const
{
    switch (kind) {
    case Kind::Molecule: {
        const corvane::MoleculePtr drawn =
            static_cast<ChemistrySketcherWidget&>(*widget).molecule();
        return drawn ? moleculeToSmiles(drawn, 125) : std::string();
    }
    case Kind::Query: {
        std::string report;
        return static_cast<QuerySketcherWidget&>(*widget).smarts(report);
    }
    case Kind::Reaction: {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString kept = clipboard->text();
        clipboard->clear();
        QMetaObject::invokeMethod(widget.get(), "copySmirksToClipboard");
        const std::string smirks = clipboard->text().toStdString();
        clipboard->setText(kept);
        return smirks;
    }
    }
    return {};
}

} // namespace sketchertest
