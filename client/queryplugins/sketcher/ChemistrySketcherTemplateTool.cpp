/*
 * Stamps ring templates onto the drawing and makes their menu icons. setTemplate builds a molecule
 * or a query and puts it into a hidden preview item in the view's own scene. Moving the mouse
 * shows that item, centres it on the pointer and marks the drawn atoms it would meet, while the
 * wheel turns it. A left release works out the landing again, records the step, copies the
 * preview's atoms, bonds and linkers into the drawing and merges the copies that land on drawn
 * atoms. The preview stays as it was, so the next click can place the same ring again. The scene
 * can delete the preview, so event handlers go through hasPreview before they use m_preview.
 */
#include "sketcher/ChemistrySketcherTemplateTool.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHitGrid.h"
#include "canvas/MoleculeImageRenderer.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "molfiles/ToolkitConversion.h"
#include "query/LinkerConstraints.h"
#include "query/QueryGraphOperations.h"
#include "sketcher/QueryMoleculeConverter.h"
#include "sketcher/TemplateLanding.h"
#include "sketcher/ToolGestures.h"

#include <QBitmap>
#include <QGraphicsScene>
#include <QLineF>
#include <QMouseEvent>
#include <QPixmap>
#include <QSet>
#include <QWheelEvent>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

// What setTemplate needs to build a plain ring: the turn is applied once to the molecule before
// the preview is made, the step is kept for the wheel. Both are in degrees.
struct TemplateRing
{
    const char* smiles;
    double turn;
    double step;
};

// For the named rings a whole number of steps makes one symmetry turn, so the wheel can bring the
// ring back to the same look: benzene needs 8 x 7.5 = 60 degrees, cyclopentane 8 x 9 = 72,
// cycloheptane 4 x 12.857 = 360 / 7.
TemplateRing templateRing(int kind)
{
    switch (kind) {
    case ChemistrySketcherTemplateTool::Benzene:
        return {"c1ccccc1", 0.0, 7.5};
    case ChemistrySketcherTemplateTool::Cyclopentane:
        return {"C1CCCC1", 90.0, 9.0};
    case ChemistrySketcherTemplateTool::Cyclohexane:
        return {"C1CCCCC1", 0.0, 7.5};
    case ChemistrySketcherTemplateTool::Cycloheptane:
        return {"C1CCCCCC1", 0.0, 12.85714286};
    default:
        return {"c1ccccc1", 0.0, 6.5};
    }
}

constexpr double variableRingTurn = 30.0;
// Sixteen notches make a full turn: 16 x 22.5 = 360.
constexpr double variableRingStep = 22.5;

// The mask hides the pixels that are exactly white, so blended edge pixels stay visible. White
// parts inside the drawing become transparent too, not just the background.
QPixmap iconPixmap(const QPixmap& rendered)
{
    QPixmap pixmap = rendered;
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white, Qt::MaskInColor));
    return pixmap;
}

// Each call makes its own settings object, so the thick line and the opaque background stay
// confined to the icons. iconPixmap later cuts the white out of the rendered picture.
boost::shared_ptr<ChemicalDiagramSettings> iconSettings()
{
    auto settings = boost::make_shared<ChemicalDiagramSettings>();
    settings->setLineWidth(3.5);
    settings->setOpaqueBackground(true);
    return settings;
}

const QSize iconPictureSize(90, 90);

// The floating ring follows the pointer and takes no hover, focus or typed keys: those belong to
// the drawn atoms under it.
void makePreviewInert(GraphicsMolecule* preview)
{
    // Qt keeps hover acceptance per item, so switching it off on the molecule alone would leave
    // its atoms, bonds and linkers reacting. This must run after the preview is filled, because it
    // only reaches items that exist by then.
    preview->setAcceptHoverEvents(false);
    for (GraphicsAtom* atom : preview->atoms()) {
        atom->setItemFlag(HoverEditsLabel | KeysEditLabel | HoverHighlights, false);
        atom->setTextInteractionFlags(Qt::NoTextInteraction);
        atom->setFlag(QGraphicsItem::ItemIsFocusable, false);
        atom->setAcceptHoverEvents(false);
    }
    for (GraphicsBond* bond : preview->bonds())
        bond->setAcceptHoverEvents(false);
    for (GraphicsLinker* linker : preview->linkers())
        linker->setAcceptHoverEvents(false);
}

// A null atom item, for instance a missing bond end, counts as not shown, so callers can pass bond
// ends unchecked.
bool isShownHeavyAtom(const GraphicsAtom* atom)
{
    return atom && atom->isVisible() && atom->atom() && !isHydrogenAtomItem(atom);
}

/// The median length of the bonds between shown heavy atoms, in the molecule item's
/// coordinates; the settings' bond length for a drawing without such bonds.
double drawnBondLength(const GraphicsMolecule& molecule)
{
    // Bonds to hydrogens and hidden atoms are left out so that they cannot shift the median.
    std::vector<double> lengths;
    for (const GraphicsBond* bond : molecule.bonds())
        if (isShownHeavyAtom(bond->beginAtom()) && isShownHeavyAtom(bond->endAtom()))
            lengths.push_back(
                QLineF(bond->beginAtom()->centre(), bond->endAtom()->centre()).length());
    if (lengths.empty())
        return molecule.settings().bondLength();
    // A full sort is not needed, only the middle element in its place. With an even count this is
    // the upper of the two middle values: 20, 20, 30, 40 gives index 2, so 30.
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    return lengths[lengths.size() / 2];
}

/// Gives the preview the bond length of the drawing.
void fitPreviewToDrawing(GraphicsMolecule& preview, const GraphicsMolecule& scene)
{
    const double own = drawnBondLength(preview);
    const double wanted = drawnBondLength(scene);
    // A length of almost zero cannot be divided by below, and a difference under a thousandth of
    // the wanted length is not worth a new layout.
    if (own <= 1e-9 || std::abs(own - wanted) < 1e-3 * wanted)
        return;
    // Scales the setting by the ratio of measured lengths instead of assigning the wanted length,
    // since the drawn bonds need not equal the setting. With a setting of 30, drawn bonds of 24
    // and 36 wanted, the new setting is 30 x 36 / 24 = 45.
    preview.setBondLength(preview.bondLength() * wanted / own);
    for (GraphicsAtom* atom : preview.atoms())
        atom->updatePosition();
    for (GraphicsBond* bond : preview.bonds())
        bond->updateHighlight();
}

} // namespace

ChemistrySketcherTemplateTool::ChemistrySketcherTemplateTool(ChemicalDiagramWidget* view)
    : SketcherToolBase(view)
{
}

// The marks sit on the drawing's own atoms and bonds, which outlive the tool, so they are cleared
// as well as the preview deleted.
ChemistrySketcherTemplateTool::~ChemistrySketcherTemplateTool()
{
    hidePreview();
    deletePreview();
}

bool ChemistrySketcherTemplateTool::hasPreview()
{
    // Clearing the view's scene deletes the preview with everything else.
    ChemicalDiagramWidget* diagram = view();
    // Only asks whether the scene still holds this pointer. Without a view the preview is
    // forgotten too, not deleted.
    if (m_preview && !(diagram && sceneHoldsMolecule(diagram->scene(), m_preview)))
        m_preview = nullptr;
    return m_preview != nullptr;
}

void ChemistrySketcherTemplateTool::deletePreview()
{
    if (hasPreview()) {
        // hasPreview has just confirmed that the view exists. removeItem hands ownership back from
        // the scene, so the delete here is the only one.
        view()->scene()->removeItem(m_preview);
        delete m_preview;
    }
    m_preview = nullptr;
}

// Returns an empty item that the caller must fill, make inert and hide. Returns null without a
// view, and then the old m_preview is left alone. The new item starts unrotated, so wheel turns of
// the previous ring do not carry over.
GraphicsMolecule* ChemistrySketcherTemplateTool::replacePreview()
{
    ChemicalDiagramWidget* diagram = view();
    if (!diagram)
        return nullptr;
    deletePreview();
    m_preview = new GraphicsMolecule;
    m_preview->setSettings(diagram->settings());
    diagram->attachMolecule(m_preview);
    // From here on the scene owns the preview, which is why hasPreview has to check for it later.
    diagram->scene()->addItem(m_preview);
    return m_preview;
}

void ChemistrySketcherTemplateTool::setTemplateMolecule(const corvane::MoleculePtr& molecule)
{
    if (GraphicsMolecule* preview = replacePreview()) {
        preview->setMolecule(molecule, true);
        makePreviewInert(preview);
        preview->hide();
        // Keeps the floating ring above drawn items of lower Z value.
        preview->setZValue(10);
    }
}

void ChemistrySketcherTemplateTool::setTemplateQuery(const SubstructureSearchQueryPtr& query)
{
    if (GraphicsMolecule* preview = replacePreview()) {
        preview->setQuery(query, 0);
        makePreviewInert(preview);
        preview->hide();
        preview->setZValue(10);
    }
}

void ChemistrySketcherTemplateTool::setTemplate(int kind)
{
    if (kind == VariableRing) {
        auto query = variableRingTemplate(5, 7);
        rotateQuery(*query, variableRingTurn);
        setTemplateQuery(query);
        // Set after the preview is replaced, and also when there is no view to hold one.
        m_rotationStep = variableRingStep;
        return;
    }
    const TemplateRing ring = templateRing(kind);
    corvane::MoleculePtr molecule = moleculeFromSmiles(ring.smiles);
    if (molecule && ring.turn != 0.0)
        molecule->rotate(ring.turn);
    setTemplateMolecule(molecule);
    m_rotationStep = ring.step;
}

void ChemistrySketcherTemplateTool::activate()
{
    ChemicalDiagramWidget* diagram = view();
    if (!diagram)
        return;
    // The wheel turns the ring while this tool is active, so it must not zoom as well.
    diagram->setOption(WheelZoom, false);
    // Reaches only the items present now; placeTemplate sets the same flags on the atoms it adds
    // later.
    for (QGraphicsItem* item : diagram->items()) {
        item->setFlag(QGraphicsItem::ItemIsMovable, false);
        item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
    if (GraphicsMolecule* scene = diagram->graphicsMolecule()) {
        for (GraphicsAtom* atom : scene->atoms()) {
            // No hover ring; a label typed over a drawn atom still goes to that atom.
            atom->setItemFlag(HoverHighlights, false);
            atom->setItemFlag(HoverEditsLabel | KeysEditLabel, true);
        }
        for (GraphicsBond* bond : scene->bonds())
            bond->setOption(BondHoverHighlights, false);
    }
}

QCursor ChemistrySketcherTemplateTool::cursor()
{
    return QCursor(Qt::ArrowCursor);
}

void ChemistrySketcherTemplateTool::mouseMoveEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    if (!hasPreview() || !scene)
        return;
    // Shown anew, the ring takes the drawing's bond length, which Clean or a paste may have
    // changed while it was hidden.
    if (!m_preview->isVisible())
        fitPreviewToDrawing(*m_preview, *scene);
    m_preview->show();
    m_preview->setCentre(diagram->mapToScene(event->position().toPoint()));
    // Blue where the ring fuses, red where it cannot be placed.
    const RingLanding landing = ringLandingOf(*m_preview, *scene);
    QSet<const GraphicsAtom*> targets;
    for (const auto& [atom, target] : landing.targets)
        targets.insert(target);
    // Visits the whole drawing on each move, so marks from the previous position go out without
    // being remembered. An atom that is both blocked and a target shows as blocked.
    for (GraphicsAtom* atom : scene->atoms()) {
        if (landing.blocked.contains(atom))
            atom->setHighlighted(true, 0);
        else
            atom->setHighlighted(targets.contains(atom), 1);
    }
}

void ChemistrySketcherTemplateTool::leaveEvent(QEvent*)
{
    hidePreview();
}

void ChemistrySketcherTemplateTool::cancelGesture()
{
    hidePreview();
    // Only a click in progress is cancelled. With no button down this stays false; otherwise the
    // coming release consumes the flag, and a new press clears it in any case.
    m_clickCancelled = m_pressed;
}

void ChemistrySketcherTemplateTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_clickCancelled = false;
    }
}

void ChemistrySketcherTemplateTool::hidePreview()
{
    ChemicalDiagramWidget* diagram = view();
    if (hasPreview())
        m_preview->hide();
    // The marks are cleared even when the preview is already gone, since they belong to the
    // drawing.
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    if (!scene)
        return;
    // Unhighlighting gives a ring the red pen.
    for (GraphicsAtom* atom : scene->atoms())
        atom->setHighlighted(false);
    for (GraphicsBond* bond : scene->bonds()) {
        bond->setHighlighted(false);
        setShapeItemPenColour(bond->highlightItem(), Qt::red);
    }
}

void ChemistrySketcherTemplateTool::wheelEvent(QWheelEvent* event)
{
    if (!hasPreview())
        return;
    // Turning the item can shift its middle, so the centre is taken in scene coordinates first and
    // restored afterwards; the ring then turns on the spot under the pointer.
    const QPointF centre = m_preview->sceneBoundingRect().center();
    // A wheel turned away from the user gives a negative angle, which Qt draws anticlockwise.
    // Eight such notches at 7.5 add up to -60 degrees.
    const double step = event->angleDelta().y() > 0 ? -m_rotationStep : m_rotationStep;
    m_preview->setRotation(m_preview->rotation() + step);
    m_preview->setCentre(centre);
}

void ChemistrySketcherTemplateTool::mouseReleaseEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    if (event->button() != Qt::LeftButton)
        return;
    // Reads and clears the flag before the early returns, so one cancelled click cannot swallow
    // the next.
    const bool cancelled = std::exchange(m_clickCancelled, false);
    m_pressed = false;
    if (cancelled || !hasPreview() || !diagram || !diagram->graphicsMolecule())
        return;
    GraphicsMolecule* scene = diagram->graphicsMolecule();
    RingLanding landing = ringLandingOf(*m_preview, *scene);
    // Refused before the step is recorded, so a click that places nothing leaves no step behind.
    if (!landing.blocked.isEmpty())
        return;
    // Recording the step commits a label typed on a drawn atom, which may move what the ring
    // lands on; nothing else it does changes an item.
    const QList<GraphicsAtom*> atoms = scene->atoms();
    // Must be asked before recordStep, which commits the label and so ends the waiting state.
    const bool labelWaiting = std::any_of(atoms.begin(), atoms.end(), [](const GraphicsAtom* atom) {
        return atom->labelCommitWaiting();
    });
    diagram->recordStep();
    if (labelWaiting)
        landing = ringLandingOf(*m_preview, *scene);
    placeTemplate(landing);
    diagram->structureEdited();
}

// Works in three passes: copy the whole ring beside the drawing, merge the copies that have a
// target, then refresh labels and hydrogens. A benzene ring landing on both ends of a drawn bond
// adds six carbon copies, merges two and leaves four new ones. The caller must have checked the
// preview and the view.
void ChemistrySketcherTemplateTool::placeTemplate(const RingLanding& landing)
{
    GraphicsMolecule* scene = view()->graphicsMolecule();
    const std::uint8_t toolFlag = currentToolFlag();

    std::map<const GraphicsAtom*, GraphicsAtom*> copies;
    QList<GraphicsAtom*> added;
    for (GraphicsAtom* previewAtom : m_preview->atoms()) {
        if (!previewAtom->atom())
            continue;
        // The preview's centre goes from scene coordinates into those of the drawing's molecule
        // item, where the landing offset is added.
        const QPointF point =
            scene->mapFromScene(previewAtom->sceneBoundingRect().center()) + landing.offset;
        // A copy of the chemistry atom, so later edits of the drawing do not reach into the
        // preview.
        auto atom = boost::make_shared<corvane::Atom>(*previewAtom->atom());
        GraphicsAtom* item = scene->addAtom(atom, point, 0);
        if (!item)
            continue;
        item->setFlag(QGraphicsItem::ItemIsMovable, false);
        item->setFlag(QGraphicsItem::ItemIsSelectable, false);
        item->setToolFlag(toolFlag);
        // Bonds, linkers and fusions below look up their ends here; a preview atom that was
        // skipped has no entry, and whatever hangs on it is skipped too.
        copies[previewAtom] = item;
        added.append(item);
    }
    const auto copyOf = [&copies](const GraphicsAtom* previewAtom) -> GraphicsAtom* {
        const auto found = copies.find(previewAtom);
        return found == copies.end() ? nullptr : found->second;
    };

    for (GraphicsBond* previewBond : m_preview->bonds()) {
        GraphicsAtom* first = copyOf(previewBond->beginAtom());
        GraphicsAtom* second = copyOf(previewBond->endAtom());
        if (!first || !second || !previewBond->bond())
            continue;
        auto bond = boost::make_shared<corvane::Bond>(*previewBond->bond());
        // The single and double forms of an aromatic bond are stored as plain aromatic, so the
        // placed ring carries no fixed alternation.
        if (bond->type() == corvane::Bond::Aromatic ||
            bond->type() == corvane::Bond::AromaticSingle ||
            bond->type() == corvane::Bond::AromaticDouble)
            bond->setType(corvane::Bond::Aromatic);
        if (GraphicsBond* item = scene->addBond(first, second, bond)) {
            item->setOption(BondHoverHighlights, false);
            item->setToolFlag(toolFlag);
        }
    }

    for (GraphicsLinker* previewLinker : m_preview->linkers()) {
        GraphicsAtom* first = copyOf(previewLinker->firstAtom());
        GraphicsAtom* second = copyOf(previewLinker->secondAtom());
        if (!first || !second)
            continue;
        if (GraphicsLinker* item = scene->addLinker(first, second))
            item->setLengthCondition(previewLinker->lengthCondition());
    }

    // Copies removed from the drawing by the fusions. The pointers are only compared, never
    // followed, so that the pass over the added atoms can skip them.
    std::set<const GraphicsAtom*> gone;
    QList<GraphicsAtom*> fusionTargets;
    // In the ring's own order, not by where its items lie in memory: the order of the fusions
    // is the order of the hydrogen items they remove and add.
    for (const GraphicsAtom* previewAtom : m_preview->atoms()) {
        const auto fused = landing.targets.find(previewAtom);
        if (fused == landing.targets.end())
            continue;
        GraphicsAtom* target = fused->second;
        GraphicsAtom* atom = copyOf(previewAtom);
        if (!atom)
            continue;
        // Hydrogens on both sides go before the merge, because the fused atom needs a new set;
        // syncHydrogens makes that set at the end.
        for (GraphicsAtom* hydrogen : target->neighboursOfElement(1))
            scene->removeAtom(hydrogen);
        for (GraphicsAtom* hydrogen : atom->neighboursOfElement(1)) {
            if (hydrogen == atom)
                continue;
            // Hydrogens of the ring are copies too and stand in the added list, so they must be
            // noted as gone.
            gone.insert(hydrogen);
            scene->removeAtom(hydrogen);
        }
        target->setHighlighted(false);
        mergeAtomInto(this, atom, target, scene);
        fusionTargets.append(target);
        gone.insert(atom);
    }
    for (GraphicsAtom* atom : added) {
        if (gone.count(atom))
            continue;
        atom->updateLabel();
        atom->updateVisibility();
    }
    // Waits until all fusions are done, since a target's hydrogens depend on its bonds and a later
    // merge may still change those of a neighbouring target.
    for (GraphicsAtom* target : fusionTargets)
        syncHydrogens(target);
}

SubstructureSearchQueryPtr variableRingTemplate(int smallestSize, int largestSize)
{
    SubstructureSearchQueryPtr query = makeVariableRingWithLinkerQuery(smallestSize, largestSize);
    if (query) {
        // The converter works on the shared query, so the coordinates end up in the object
        // returned. A null query is passed on as null.
        QueryMoleculeConverter converter(query);
        converter.generateCoordinates();
    }
    return query;
}

QIcon templateIcon(const QString& smiles, double angle)
{
    corvane::MoleculePtr molecule = moleculeFromSmiles(smiles.toStdString());
    // SMILES that gives no molecule yields an empty icon.
    if (!molecule)
        return {};
    if (angle != 0.0)
        molecule->rotate(angle);
    MoleculeImageRenderer renderer;
    renderer.setSettings(iconSettings());
    return QIcon(iconPixmap(renderer.renderMolecule(molecule, iconPictureSize)));
}

QIcon queryTemplateIcon(const SubstructureSearchQueryPtr& query, double angle)
{
    if (!query)
        return {};
    if (angle != 0.0)
        rotateQuery(*query, angle);
    MoleculeImageRenderer renderer;
    renderer.setSettings(iconSettings());
    return QIcon(iconPixmap(renderer.renderQuery(query, iconPictureSize)));
}
