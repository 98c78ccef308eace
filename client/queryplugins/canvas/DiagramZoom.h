#pragma once

// How a new or laid-out drawing is framed in its view: at the normal bond length when it fits
// there, else zoomed out to fit, and scrolled into sight.

class ChemicalDiagramWidget;

/// Back to the normal bond length on screen; emits the view's scaleChanged when the zoom moved.
void resetZoom(ChemicalDiagramWidget& view);
/// Shows the whole drawing: at the normal bond length when it fits the viewport, whatever zoom
/// an earlier, larger drawing needed; zoomed out when it is larger; scrolled to it when it lies
/// outside the visible area.
void showWholeDrawing(ChemicalDiagramWidget& view);
