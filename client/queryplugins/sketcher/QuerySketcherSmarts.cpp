// The query sketcher's SMARTS export with its report, the text paste that shows SMARTS or SMILES,
// and the images of the drawing.

#include "sketcher/QuerySketcherWidget.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramClipboard.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ImageExport.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/Atom.h"
#include "molfiles/ToolkitConversion.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/ConstraintTexts.h"
#include "sketcher/QueryMoleculeConverter.h"
#include "sketcher/SketcherClipboard.h"
#include "sketcher/SketcherSelection.h"
#include "smarts/SmartsWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>

#include <boost/make_shared.hpp>

#include <algorithm>

namespace {

// Shared by copyImage and saveImage, so both hand out the drawing at the same width.
constexpr double imageWidth = 1000.0;

void showWarning(QWidget* parent, const QString& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, title, QString::fromStdString(text), QMessageBox::Ok,
                    parent);
    // Left to itself the box guesses the format, and a report it took for HTML would lose its line
    // breaks.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

boost::shared_ptr<SubstructureSearchQuery> QuerySketcherWidget::query() const
{
    return diagramWidget()->query(0);
}

// The pattern and the report are separate results: a pattern with an empty report lost nothing the
// writer noticed, and with no query both are empty. Unrepresentable constraints take precedence
// over dropped ones, so a report describes one kind only.
std::string QuerySketcherWidget::smarts(std::string& report) const
{
    report.clear();
    const boost::shared_ptr<SubstructureSearchQuery> drawn = query();
    if (!drawn)
        return {};
    SmartsWriter writer(0);
    const std::string text = writer.querySmarts(*drawn);
    if (writer.hasUnrepresentableConstraints()) {
        report = "This query cannot be represented as a SMARTS pattern\n"
                 "due to the following constraints:\n\n";
        if (const boost::shared_ptr<SubstructureSearchQuery> fresh = query())
            for (const std::string& entry : substructureConstraintSummary(*fresh))
                report += entry + "\n";
    } else if (writer.hasDroppedConstraints()) {
        report = "Some constraints have been dropped from the\nSMARTS pattern:\n\n";
        std::vector<int> reported;
        // Reports each code once, in the order of first appearance: codes 3, 5, 3 give two lines,
        // one for 3 and one for 5.
        for (const int code : writer.droppedConstraints()) {
            if (std::find(reported.begin(), reported.end(), code) != reported.end())
                continue;
            reported.push_back(code);
            report += smartsErrorText(code) + "\n";
        }
    }
    return text;
}

void QuerySketcherWidget::copySmarts()
{
    std::string report;
    const std::string text = smarts(report);
    // Without a pattern the clipboard keeps its content. A pattern with a report is still copied,
    // but after the warning has been closed.
    if (text.empty()) {
        showWarning(dialogParent(), tr("Unable to Create SMARTS"), report);
        return;
    }
    if (!report.empty())
        showWarning(dialogParent(), tr("Copy SMARTS"), report);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
}

bool QuerySketcherWidget::setQueryFromText(const std::string& text)
{
    return showQueryText(text, true);
}

// Returns true only when the drawing was replaced. Empty text fails silently and unreadable text
// with a message; both return before recordStep, so neither the drawing nor its steps change.
bool QuerySketcherWidget::showQueryText(const std::string& text, bool recordStep)
{
    if (text.empty())
        return false;
    const StructureText read = readStructureText(text);
    if (!read.query) {
        const QLocale locale;
        const QString reason =
            read.refusedAtomCount > 0
                ? tr("has %1 atoms: a structure of more than %2 atoms cannot be pasted")
                      .arg(locale.toString(qulonglong(read.refusedAtomCount)),
                           locale.toString(qulonglong(maximumStructureAtoms())))
                : tr("could not be converted to a search query");
        // By now reason has its own %1 and %2 filled in, so the one %1 left marks the place of the
        // pasted text, which is handed over separately.
        showPasteFailedMessage(dialogParent(), tr("Paste Failed"),
                               tr("The SMILES/SMARTS string:\n\n%1\n\n") + reason,
                               QString::fromStdString(text));
        return false;
    }
    ChemicalDiagramWidget* diagram = diagramWidget();
    if (recordStep)
        diagram->recordStep();
    if (read.molecule) {
        setQuery(read.molecule, pastedQueryOptions());
    } else {
        // A SMARTS string carries no coordinates, so the positions are made here, before the
        // diagram receives the query.
        QueryMoleculeConverter(read.query).generateCoordinates();
        diagram->setQuery(read.query, 1);
        diagram->structureEdited();
    }
    return true;
}

void QuerySketcherWidget::setQuery(const corvane::MoleculePtr& molecule, QueryBuildOptions options)
{
    if (!molecule)
        return;
    // Hydrogens that end up hidden make no label document.
    const HeldLabelDocuments heldLabels;
    ChemicalDiagramWidget* diagram = diagramWidget();
    diagram->setQuery(boost::make_shared<SubstructureSearchQuery>(*molecule, options),
                      int(molecule->inspectWedgedBonds()));
    diagram->structureEdited();
    GraphicsMolecule* scene = diagram->graphicsMolecule();
    if (!scene)
        return;
    for (GraphicsAtom* atom : scene->atoms()) {
        // A plain hydrogen that is no layout hydrogen is shown in any case; the other atoms,
        // layout hydrogens included, follow isDisplayed. Layout hydrogens get the
        // FollowsVisibilityRule flag as well.
        const bool layoutHydrogen = isLayoutHydrogen(atom);
        atom->setVisible((isPlainHydrogenAtomItem(atom) && !layoutHydrogen) || atom->isDisplayed());
        if (layoutHydrogen)
            atom->setItemFlag(FollowsVisibilityRule, true);
    }
    for (GraphicsBond* bond : scene->bonds())
        bond->updateVisibility();
}

void QuerySketcherWidget::pasteText(const std::string& text, bool recordStep)
{
    // A failed paste hands the diagram an empty structure unless pasteHandled is set by then. The
    // flag is lowered after each paste, so it counts for one paste only.
    if (!showQueryText(text, recordStep) && !m_diagramWidget->pasteHandled())
        m_diagramWidget->setStructure({});
    m_diagramWidget->setPasteHandled(false);
}

void QuerySketcherWidget::pasteFromClipboard()
{
    pasteText(clipboardText());
}

void QuerySketcherWidget::keyPressEvent(QKeyEvent* event)
{
    // A key event arrives accepted, so it is ignored first; isAccepted at the end then tells
    // whether the paste took it. Ctrl+V with no text on the clipboard goes on to QWidget like
    // other keys.
    event->ignore();
    // testFlag accepts further modifiers beside Ctrl, so Ctrl+Shift+V pastes too.
    if (event->key() == Qt::Key_V && event->modifiers().testFlag(Qt::ControlModifier)) {
        const std::string text = clipboardText();
        if (!text.empty()) {
            event->accept();
            // The diagram leaves text to this paste, which is then the only one.
            pasteText(text);
        }
    }
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

void QuerySketcherWidget::copyImage()
{
    copyImageToClipboard(m_diagramWidget->toImage(imageWidth));
}

void QuerySketcherWidget::saveImage()
{
    saveImageDialog(m_diagramWidget->toImage(imageWidth), QStringLiteral("DiagramImage"),
                    dialogParent());
}
