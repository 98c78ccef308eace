#pragma once

// The eraser: a click deletes the atom (with its hydrogens and terminal any-atoms), bond or
// linker under the pointer, each click one undo step.

#include "sketcher/SketcherToolBase.h"

class ChemistrySketcherEraseTool : public SketcherToolBase
{
public:
    explicit ChemistrySketcherEraseTool(ChemicalDiagramWidget* view);

    void activate() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
};
