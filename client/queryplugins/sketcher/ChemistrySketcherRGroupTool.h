#pragma once

// The R-group tool: a click on an atom hangs a numbered attachment point ("R1", "R2", ...) on it.

#include "sketcher/SketcherToolBase.h"

#include <QString>

class GraphicsAtom;
class GraphicsMolecule;

class ChemistrySketcherRGroupTool : public SketcherToolBase
{
public:
    explicit ChemistrySketcherRGroupTool(ChemicalDiagramWidget* view);

    void activate() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    /// The lowest free R-group name among the terminal any-atoms other than the clicked atom.
    QString nextLabel(const GraphicsAtom* clicked) const;
};

/// Item set-up shared with the any-atom tool: only any-atom items edit their label and are
/// selectable; every atom shows the hover ring; nothing moves and no bond is selectable; bonds
/// with a wedge or E/Z code highlight on hover when asked.
void prepareItemsForAnyAtomTools(GraphicsMolecule* scene, bool highlightStereoBonds);
