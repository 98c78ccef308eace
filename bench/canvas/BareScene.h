#pragma once

// The reference for the canvas and sketcher benchmarks: a bare Qt scene with one text item per
// atom and one line per bond of a drawing, at the atoms' centres.

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QString>

#include <utility>

namespace benchdata {

struct BareScene
{
    explicit BareScene(const GraphicsMolecule& molecule)
    {
        for (const GraphicsAtom* atom : molecule.atoms())
            labels.append({atom->toPlainText(), atom->centre()});
        for (const GraphicsBond* bond : molecule.bonds())
            lines.append(QLineF(bond->beginAtom()->centre(), bond->endAtom()->centre()));
        build();
    }
    /// Makes every item anew.
    void build()
    {
        scene.clear();
        for (const auto& [text, centre] : labels)
            scene.addSimpleText(text)->setPos(centre);
        for (const QLineF& line : lines)
            scene.addLine(line);
    }
    QList<std::pair<QString, QPointF>> labels;
    QList<QLineF> lines;
    QGraphicsScene scene;
};

} // namespace benchdata
