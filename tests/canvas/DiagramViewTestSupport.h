#pragma once

// Shared pieces of the diagram view tests: a tool that records what it receives, a shown view
// of a SMILES structure, clipboard set-up and a driver for the view's menus and message boxes.

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/ChemistrySketcherTool.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

class QWidget;

namespace viewtest {

/// Records the names of the calls it receives; activate may clear option bits of the view, as
/// real tools do, and (as a select tool) makes every item selectable with labels not editable.
class RecordingTool : public ChemistrySketcherTool
{
public:
    explicit RecordingTool(ChemicalDiagramWidget* view, std::uint32_t clearedOnActivate = 0)
        : ChemistrySketcherTool(view), m_clearedOnActivate(clearedOnActivate)
    {
    }
    void activate() override;
    QCursor cursor() override { return QCursor(Qt::CrossCursor); }
    void mouseMoveEvent(QMouseEvent*) override { calls.append(QStringLiteral("move")); }
    void mouseDoubleClickEvent(QMouseEvent*) override { calls.append(QStringLiteral("double")); }
    void mousePressEvent(QMouseEvent*) override { calls.append(QStringLiteral("press")); }
    void mouseReleaseEvent(QMouseEvent*) override { calls.append(QStringLiteral("release")); }
    void wheelEvent(QWheelEvent*) override { calls.append(QStringLiteral("wheel")); }
    void postWheelEvent(QWheelEvent*) override { calls.append(QStringLiteral("postWheel")); }
    void leaveEvent(QEvent*) override { calls.append(QStringLiteral("leave")); }
    void keyPressEvent(QKeyEvent*) override { calls.append(QStringLiteral("keyPress")); }
    void keyReleaseEvent(QKeyEvent*) override { calls.append(QStringLiteral("keyRelease")); }

    QStringList calls;
    int activations = 0;
    bool selects = true;

private:
    std::uint32_t m_clearedOnActivate;
};

/// A shown view of a given size with a recording tool installed.
struct ShownView
{
    explicit ShownView(QSize size = QSize(400, 300));
    ~ShownView();
    QWidget* viewport() const;
    boost::shared_ptr<RecordingTool> tool;
    std::unique_ptr<ChemicalDiagramWidget> view;
};

/// Heavy atoms among the scene molecule's atom items.
int heavyAtomItemCount(const ChemicalDiagramWidget& view);
/// Canonical SMILES of the view's molecule without hydrogens, for comparing drawings.
std::string drawnSmiles(ChemicalDiagramWidget& view);

void setClipboardText(const QString& text);

/// Runs `action` on the first popup or modal widget that opens while it lives and closes it;
/// a widget still open after a few seconds is closed so that no test hangs.
class PopupDriver
{
public:
    explicit PopupDriver(std::function<void(QWidget*)> action);
    ~PopupDriver();
    bool ran() const { return m_ran; }

private:
    QTimer m_timer;
    int m_ticks = 0;
    bool m_ran = false;
};

/// Saves the view's own grab as PNG into the test output folder; returns the path.
QString saveViewScreenshot(QWidget* view, const QString& fileName);

} // namespace viewtest
