#pragma once

// The any-atom tool: a click turns an atom into an any-element query atom of an X group
// ("x1", "x2", ...); bonded any-atoms share one group name.

#include "sketcher/SketcherToolBase.h"

#include <QString>

class GraphicsAtom;

class ChemistrySketcherAnyAtomTool : public SketcherToolBase
{
public:
    explicit ChemistrySketcherAnyAtomTool(ChemicalDiagramWidget* view);

    void activate() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    /// The group name of a bonded any-atom, else the lowest free "x" name.
    QString labelFor(const GraphicsAtom* clicked) const;

private:
    bool m_pressed = false;
};
