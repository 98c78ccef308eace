#pragma once

// The base of every editing tool: the object that receives a diagram view's mouse, wheel and key
// events and decides what they do. The view installs one tool at a time and keeps the tool's
// copy of its option word in step with its own; destroying the tool writes that copy back.

#include "canvas/ChemicalDiagramWidget.h"

#include <QCursor>
#include <QPointer>

#include <cstdint>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

class ChemistrySketcherTool
{
public:
    explicit ChemistrySketcherTool(ChemicalDiagramWidget* view);
    /// Restores the options saved at installation, keeping the current MarkToolAtoms bit and
    /// turning WheelZoom back on when it was on at installation.
    virtual ~ChemistrySketcherTool();
    ChemistrySketcherTool(const ChemistrySketcherTool&) = delete;
    ChemistrySketcherTool& operator=(const ChemistrySketcherTool&) = delete;

    virtual ChemicalDiagramWidget* view() const;
    /// Prepares the scene's items and the view options for the tool.
    virtual void activate() = 0;
    virtual QCursor cursor() = 0;

    virtual void mouseMoveEvent(QMouseEvent* event);
    virtual void mouseDoubleClickEvent(QMouseEvent* event);
    virtual void mousePressEvent(QMouseEvent* event);
    virtual void mouseReleaseEvent(QMouseEvent* event);
    virtual void wheelEvent(QWheelEvent* event);
    /// Called after the view has zoomed for the wheel event.
    virtual void postWheelEvent(QWheelEvent* event);
    virtual void leaveEvent(QEvent* event);
    virtual void keyPressEvent(QKeyEvent* event);
    virtual void keyReleaseEvent(QKeyEvent* event);
    /// Ends the gesture in progress as Escape does: the items it made go, the ones it moved go
    /// back, and its later events change nothing. The view calls it before anything else
    /// replaces or removes the scene's items. Nothing in the base.
    virtual void cancelGesture();

    std::uint32_t savedOptions() const { return m_savedOptions; }
    void setSavedOptions(std::uint32_t options) { m_savedOptions = options; }
    bool wheelZoomAtInstallation() const { return m_wheelZoomAtInstallation; }
    void setWheelZoomAtInstallation(bool on) { m_wheelZoomAtInstallation = on; }

private:
    /// Cleared when the view goes first.
    QPointer<ChemicalDiagramWidget> m_view;
    std::uint32_t m_savedOptions;
    bool m_wheelZoomAtInstallation = false;
};
