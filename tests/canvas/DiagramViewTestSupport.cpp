/*
 * Gives the view tests a view on screen with a call-recording tool, readings of what the view
 * holds, and a timer that answers menus and dialogs. A ShownView builds its tool from the view,
 * installs it and waits until the window is exposed, so a test can send events at once. A
 * PopupDriver has to exist before the call that opens a popup, because such a call may block until
 * the popup closes.
 */
#include "DiagramViewTestSupport.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "molfiles/ToolkitConversion.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsScene>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

namespace viewtest {

void RecordingTool::activate()
{
    ++activations;
    calls.append(QStringLiteral("activate"));
    if (m_clearedOnActivate)
        view()->setOption(m_clearedOnActivate, false);
    if (!view()->graphicsMolecule() || !selects)
        return;
    for (QGraphicsItem* item : view()->graphicsMolecule()->childItems())
        item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    for (GraphicsAtom* atom : view()->graphicsMolecule()->atoms()) {
        atom->setItemFlag(HoverEditsLabel | KeysEditLabel, false);
        atom->setTextInteractionFlags(Qt::NoTextInteraction);
    }
}

ShownView::ShownView(QSize size) : view(std::make_unique<ChemicalDiagramWidget>())
{
    tool = boost::make_shared<RecordingTool>(view.get());
    view->setTool(tool);
    view->resize(size);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
}

ShownView::~ShownView()
{
    // Destroyed while `tool` is still held, so the recording tool outlives its view.
    view.reset();
}

QWidget* ShownView::viewport() const
{
    return view->viewport();
}

int heavyAtomItemCount(const ChemicalDiagramWidget& view)
{
    int count = 0;
    // Without a molecule the count stays 0; hydrogens (1) and items without a model atom add
    // nothing.
    if (view.graphicsMolecule())
        for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            count += atom->atom() && atom->atom()->elementType() != 1;
    return count;
}

std::string drawnSmiles(ChemicalDiagramWidget& view)
{
    const corvane::MoleculePtr molecule = view.molecule();
    return molecule ? moleculeToSmiles(molecule, 0x01 | 0x20 | 0x40) : std::string();
}

void setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

PopupDriver::PopupDriver(std::function<void(QWidget*)> action)
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, action] {
        QWidget* widget = QApplication::activePopupWidget();
        if (!widget)
            widget = QApplication::activeModalWidget();
        if (widget && !m_ran) {
            // Set before the action, because an event loop run inside the action lets this timer
            // fire again.
            m_ran = true;
            action(widget);
            if (widget->isVisible())
                widget->close();
            return;
        }
        // At 20 ms a tick, 250 ticks are about five seconds from construction, counted with or
        // without an open widget.
        if (++m_ticks > 250 && widget) {
            ADD_FAILURE() << "a popup stayed open";
            widget->close();
        }
    });
    m_timer.start(20);
}

PopupDriver::~PopupDriver() = default;

QString saveViewScreenshot(QWidget* view, const QString& fileName)
{
    QString folder = qEnvironmentVariable("VARNEX_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QStringLiteral(VARNEX_TEST_OUTPUT_DIR);
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(fileName);
    // An empty result means that the folder or the file could not be written.
    return view->grab().save(path, "PNG") ? path : QString();
}

} // namespace viewtest
