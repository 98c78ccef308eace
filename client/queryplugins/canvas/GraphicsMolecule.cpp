#include "canvas/GraphicsMolecule.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/RingPerception.h"
#include "chemistry/TetrahedralCentre.h"
#include "molfiles/OEMoleculeBridge.h"
#include "query/Conditions.h"
#include "query/LinkerConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/QueryGraphOperations.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QHash>
#include <QIODevice>
#include <QMimeData>
#include <QSet>

#include <boost/make_shared.hpp>

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace {

template <class Item> QList<Item*> childrenOfType(const QGraphicsItem& parent)
{
    QList<Item*> items;
    for (QGraphicsItem* child : parent.childItems())
        if (auto* item = qgraphicsitem_cast<Item*>(child))
            items.append(item);
    return items;
}

/// The first item whose getter returns that very object; null for a null object.
template <class Item, class Object>
Item* firstItemHolding(const QList<Item*>& items, Object (Item::*getter)() const,
                       const Object& object)
{
    if (!object)
        return nullptr;
    for (Item* item : items)
        if ((item->*getter)() == object)
            return item;
    return nullptr;
}

corvane::XYCoordinate modelPosition(const QPointF& itemPoint, double scale)
{
    const QPointF model = sceneToModelCoordinate(itemPoint, scale);
    return corvane::XYCoordinate(float(model.x()), float(model.y()));
}

/// Query atom at a constraint's atom id, or empty.
QueryAtomPtr queryAtomAt(const SubstructureSearchQuery& query, QueryAtomId id)
{
    if (id >= corvane::vertexCount(query.graph()))
        return {};
    return corvane::graphVertex(query.graph(), std::size_t(id));
}

/// A stream for one encoded value with the snapshot stream's version.
template <class Write> QByteArray encodedValue(const QDataStream& like, Write write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(like.version());
    write(stream);
    return bytes;
}

template <class Read>
void readEncodedValue(const QByteArray& bytes, const QDataStream& like, Read read)
{
    QDataStream stream(bytes);
    stream.setVersion(like.version());
    read(stream);
}

} // namespace

GraphicsMolecule* sceneMoleculeOf(const QGraphicsItem* item)
{
    return item ? dynamic_cast<GraphicsMolecule*>(item->parentItem()) : nullptr;
}

bool inQueryMode(const QGraphicsItem* item)
{
    const GraphicsMolecule* molecule = sceneMoleculeOf(item);
    return molecule && molecule->queryMode();
}

double bondLengthScale(const corvane::Molecule& molecule, double bondLength)
{
    double median = molecule.medianBondLength(20);
    if (median < 1e-9)
        median = molecule.averageBondLength(0);
    if (std::fabs(median - 1.0) < 0.5)
        return bondLength;
    return median > 1e-9 ? double(float(bondLength / median)) : 1.0;
}

GraphicsMolecule::GraphicsMolecule(QGraphicsItem* parent)
    : QGraphicsItem(parent), m_notifier(std::make_unique<DiagramNotifier>())
{
}

GraphicsMolecule::~GraphicsMolecule() = default;

QList<GraphicsAtom*> GraphicsMolecule::atoms() const
{
    return childrenOfType<GraphicsAtom>(*this);
}

QList<GraphicsBond*> GraphicsMolecule::bonds() const
{
    return childrenOfType<GraphicsBond>(*this);
}

QList<GraphicsLinker*> GraphicsMolecule::linkers() const
{
    return childrenOfType<GraphicsLinker>(*this);
}

QList<GraphicsAtom*> GraphicsMolecule::selectedAtoms(bool explicitOnly) const
{
    QList<GraphicsAtom*> selected;
    for (GraphicsAtom* atom : atoms()) {
        if (!atom->isSelected())
            continue;
        selected.append(atom);
        if (explicitOnly)
            continue;
        for (GraphicsAtom* hydrogen : atom->neighboursOfElement(corvane::Hydrogen))
            if (!hydrogen->isSelected() && !selected.contains(hydrogen))
                selected.append(hydrogen);
    }
    return selected;
}

QList<GraphicsBond*> GraphicsMolecule::selectedBonds(bool explicitOnly) const
{
    QList<GraphicsBond*> selected;
    for (GraphicsBond* bond : bonds()) {
        if (bond->isSelected()) {
            selected.append(bond);
            continue;
        }
        if (explicitOnly || bond->isVisibleTo(this))
            continue;
        const auto ends = itemAtoms(*bond);
        const bool touchesSelected = std::any_of(ends.begin(), ends.end(), [](GraphicsAtom* atom) {
            return atom && atom->isSelected();
        });
        const bool touchesHydrogen = std::any_of(ends.begin(), ends.end(), isPlainHydrogenAtomItem);
        if (touchesSelected && touchesHydrogen)
            selected.append(bond);
    }
    return selected;
}

QList<GraphicsLinker*> GraphicsMolecule::selectedLinkers() const
{
    QList<GraphicsLinker*> selected;
    for (GraphicsLinker* linker : linkers())
        if (linker->isSelected())
            selected.append(linker);
    return selected;
}

GraphicsAtom* GraphicsMolecule::createAtomItem(const corvane::AtomPtr& atom)
{
    if (!atom)
        return nullptr;
    atom->setPosition3D(corvane::XYZCoordinate());
    return new GraphicsAtom(atom, this);
}

GraphicsAtom* GraphicsMolecule::createQueryAtomItem(const QueryAtomPtr& queryAtom)
{
    if (!queryAtom)
        return nullptr;
    auto* item = new GraphicsAtom(queryAtom, this);
    item->setItemFlag(FollowsVisibilityRule, false);
    return item;
}

GraphicsAtom* GraphicsMolecule::addAtom(const corvane::AtomPtr& atom, const QPointF& point,
                                        int mode)
{
    if (!atom)
        return nullptr;
    if (mode == 1 || atom->position().isDefined())
        atom->setPosition(modelPosition(point, m_sceneBondLength));
    GraphicsAtom* item = createAtomItem(atom);
    item->setCentre(point);
    return item;
}

GraphicsAtom* GraphicsMolecule::addQueryAtom(const QueryAtomPtr& queryAtom, const QPointF& point,
                                             int mode)
{
    if (!queryAtom)
        return nullptr;
    if (mode == 1 || queryAtom->position().isDefined())
        queryAtom->setPosition(modelPosition(point, m_sceneBondLength));
    GraphicsAtom* item = createQueryAtomItem(queryAtom);
    item->setCentre(point);
    return item;
}

GraphicsBond* GraphicsMolecule::addBond(GraphicsAtom* first, GraphicsAtom* second,
                                        const corvane::BondPtr& bond)
{
    if (!first || !second || !bond)
        return nullptr;
    auto* item = new GraphicsBond(first, second, this);
    item->setBond(bond);
    item->setQueryBond(boost::make_shared<QueryBond>(
        bond->isAromaticType() ? corvane::Bond::Aromatic : bond->type()));
    return item;
}

GraphicsBond* GraphicsMolecule::addQueryBond(GraphicsAtom* first, GraphicsAtom* second,
                                             const QueryBondPtr& queryBond)
{
    if (!first || !second || !queryBond)
        return nullptr;
    corvane::Bond::Type type = corvane::Bond::Single;
    for (const auto& constraint : findBondConstraints<BondTypeConstraint>(*queryBond))
        if (!constraint->bondTypes().empty()) {
            type = constraint->bondTypes().front();
            break;
        }
    auto* item = new GraphicsBond(first, second, this);
    item->setBond(boost::make_shared<corvane::Bond>(type));
    item->setQueryBond(queryBond);
    return item;
}

GraphicsLinker* GraphicsMolecule::addLinker(GraphicsAtom* first, GraphicsAtom* second)
{
    GraphicsLinker* linker = createLinkerItem(first, second, this);
    if (linker)
        linker->setLengthCondition(boost::make_shared<Conditions::InclusiveRange<int>>(1, 3));
    return linker;
}

void GraphicsMolecule::removeAtom(GraphicsAtom* atom)
{
    if (!atom)
        return;
    for (GraphicsLinker* linker : linkers())
        if (linker->firstAtom() == atom || linker->secondAtom() == atom)
            removeLinker(linker);
    for (GraphicsBond* bond : QList<GraphicsBond*>(atom->bonds()))
        removeBond(bond);
    delete atom->highlightItem();
    delete atom;
}

void GraphicsMolecule::removeBond(GraphicsBond* bond)
{
    if (!bond)
        return;
    for (GraphicsAtom* atom : itemAtoms(*bond))
        if (atom)
            atom->removeBond(bond);
    delete bond->highlightItem();
    delete bond;
}

void GraphicsMolecule::removeLinker(GraphicsLinker* linker)
{
    if (!linker)
        return;
    delete linker->highlightItem();
    delete linker;
}

GraphicsAtom* GraphicsMolecule::atomItem(const corvane::AtomPtr& atom) const
{
    return firstItemHolding(atoms(), &GraphicsAtom::atom, atom);
}

GraphicsAtom* GraphicsMolecule::queryAtomItem(const QueryAtomPtr& queryAtom) const
{
    return firstItemHolding(atoms(), &GraphicsAtom::queryAtom, queryAtom);
}

GraphicsBond* GraphicsMolecule::bondItem(const corvane::BondPtr& bond) const
{
    return firstItemHolding(bonds(), &GraphicsBond::bond, bond);
}

QList<GraphicsAtom*> GraphicsMolecule::collidingAtoms(const GraphicsAtom* item, bool includeHidden,
                                                      Qt::ItemSelectionMode mode) const
{
    QList<GraphicsAtom*> colliding;
    if (!item || !item->isVisible())
        return colliding;
    for (GraphicsAtom* atom : atoms())
        if (atom != item && (includeHidden || atom->isVisible()) &&
            atom->collidesWithItem(item, mode))
            colliding.append(atom);
    return colliding;
}

GraphicsAtom* GraphicsMolecule::atomNear(const GraphicsAtom* item, bool includeHidden,
                                         Qt::ItemSelectionMode mode) const
{
    const QList<GraphicsAtom*> colliding = collidingAtoms(item, includeHidden, mode);
    for (GraphicsAtom* atom : colliding)
        if (!isPlainHydrogenAtomItem(atom))
            return atom;
    return colliding.isEmpty() ? nullptr : colliding.front();
}

void GraphicsMolecule::setMolecule(const corvane::MoleculePtr& molecule, bool includeHydrogens)
{
    // Linkers and bonds go before the atoms they point at.
    qDeleteAll(linkers());
    qDeleteAll(bonds());
    qDeleteAll(childItems());
    if (!molecule)
        return;
    m_sceneBondLength = bondLengthScale(*molecule, m_settings.bondLength());
    const auto& graph = molecule->graph();
    std::map<const corvane::Atom*, GraphicsAtom*> items;
    for (const corvane::AtomPtr& atom : molecule->atoms()) {
        if (!atom || (atom->elementType() == corvane::Hydrogen && !includeHydrogens))
            continue;
        items[atom.get()] = createAtomItem(atom);
    }
    for (const auto& edge : corvane::edgeRange(graph)) {
        const auto source = items.find(corvane::edgeSourceAtom(graph, edge).get());
        const auto target = items.find(corvane::edgeTargetAtom(graph, edge).get());
        if (source != items.end() && target != items.end())
            addBond(source->second, target->second, corvane::graphEdge(graph, edge));
    }
    const QList<GraphicsAtom*> atomItems = atoms();
    for (GraphicsAtom* atom : atomItems) {
        atom->updatePosition();
        atom->updateVisibility();
    }
    for (GraphicsAtom* atom : atomItems)
        atom->updateLabel();
    for (GraphicsBond* bond : bonds())
        bond->updateVisibility();
}

void GraphicsMolecule::setQuery(const SubstructureSearchQueryPtr& query, int wedgeOption)
{
    if (!query)
        return;
    const auto& graph = query->graph();
    double lengthSum = 0.0;
    int lengthCount = 0;
    for (const auto& edge : corvane::edgeRange(graph)) {
        const corvane::XYCoordinate& a = corvane::edgeSourceAtom(graph, edge)->position();
        const corvane::XYCoordinate& b = corvane::edgeTargetAtom(graph, edge)->position();
        if (a.isUndefined() || b.isUndefined())
            continue;
        lengthSum += std::hypot(double(a.x()) - b.x(), double(a.y()) - b.y());
        ++lengthCount;
    }
    const double meanLength = lengthCount > 0 ? lengthSum / lengthCount : 0.0;
    if (meanLength > 1e-9)
        m_sceneBondLength = m_settings.bondLength() / meanLength;

    std::map<const QueryAtom*, GraphicsAtom*> items;
    for (const std::size_t vertex : corvane::vertexRange(graph)) {
        const QueryAtomPtr& queryAtom = corvane::graphVertex(graph, vertex);
        if (GraphicsAtom* item = createQueryAtomItem(queryAtom))
            items[queryAtom.get()] = item;
    }
    const auto itemOf = [&items](const QueryAtomPtr& atom) -> GraphicsAtom* {
        const auto found = items.find(atom.get());
        return found == items.end() ? nullptr : found->second;
    };
    for (const auto& edge : corvane::edgeRange(graph))
        addQueryBond(itemOf(corvane::edgeSourceAtom(graph, edge)),
                     itemOf(corvane::edgeTargetAtom(graph, edge)), corvane::graphEdge(graph, edge));
    for (const auto& linker : findSubstructureConstraints<LinkerConstraint>(*query)) {
        GraphicsLinker* item =
            createLinkerItem(itemOf(queryAtomAt(*query, linker->atomId1())),
                             itemOf(queryAtomAt(*query, linker->atomId2())), this);
        if (!item)
            continue;
        item->setLengthCondition(linker->condition());
        item->setCyclicity(linker->cyclicity());
        item->setLabel(QString::fromStdString(linker->label()));
    }
    for (GraphicsAtom* atom : atoms())
        if (isTerminalAnyAtom(atom))
            atom->setItemFlag(TakesHydrogens, false);

    if (const corvane::MoleculePtr drawn = molecule()) {
        corvane::markRingBonds(*drawn);
        updateHydrogenItems(*this);
        OEMoleculeBridge bridge(drawn.get());
        bridge.perceiveAromaticBonds();
        bridge.perceiveAromaticity();
        bridge.perceiveStereoCentres();
    }
    applyChiralityConstraints(*this, *query, wedgeOption);
    applyDoubleBondStereoConstraints(*this, *query);

    const QList<GraphicsAtom*> atomItems = atoms();
    for (GraphicsAtom* atom : atomItems)
        atom->updateVisibility();
    for (GraphicsAtom* atom : atomItems) {
        atom->updateLabel();
        atom->updatePosition();
    }
}

corvane::MoleculePtr GraphicsMolecule::molecule() const
{
    auto drawn = boost::make_shared<corvane::Molecule>();
    // The first vertex of each atom, as indexOfAtom finds it, without a scan per bond end.
    std::unordered_map<const corvane::Atom*, std::size_t> vertexOf;
    const QList<GraphicsAtom*> atomItems = atoms();
    vertexOf.reserve(std::size_t(atomItems.size()));
    for (GraphicsAtom* item : atomItems) {
        const corvane::AtomPtr atom = item->atom();
        if (!atom)
            continue;
        if (atom->position().isDefined())
            atom->setPosition(modelPosition(item->centre(), m_sceneBondLength));
        vertexOf.emplace(atom.get(), drawn->addAtom(atom));
    }
    const auto vertexOfItem = [&vertexOf](const GraphicsAtom* item) {
        const auto found = item->atom() ? vertexOf.find(item->atom().get()) : vertexOf.end();
        return found == vertexOf.end() ? std::pair<std::size_t, bool>(0, false)
                                       : std::pair<std::size_t, bool>(found->second, true);
    };
    for (GraphicsBond* item : bonds()) {
        if (!item->bond() || !item->beginAtom() || !item->endAtom())
            continue;
        const auto first = vertexOfItem(item->beginAtom());
        const auto second = vertexOfItem(item->endAtom());
        if (first.second && second.second)
            drawn->addBond(first.first, second.first, item->bond());
    }
    return drawn;
}

SubstructureSearchQueryPtr GraphicsMolecule::query(int includeHiddenHydrogens) const
{
    auto query = boost::make_shared<SubstructureSearchQuery>();
    for (GraphicsAtom* item : atoms()) {
        if (!item->isVisibleTo(this) && isPlainHydrogenAtomItem(item) &&
            includeHiddenHydrogens == 0)
            continue;
        if (const QueryAtomPtr queryAtom = item->queryAtom()) {
            queryAtom->setPosition(modelPosition(item->centre(), m_sceneBondLength));
            query->addAtom(queryAtom);
        }
    }
    const corvane::MoleculePtr drawn = molecule();
    perceiveStereoCentres(*drawn);

    for (GraphicsBond* item : bonds())
        if (item->queryBond() && item->beginAtom() && item->endAtom())
            query->addBondBetween(item->beginAtom()->queryAtom(), item->endAtom()->queryAtom(),
                                  item->queryBond());
    for (GraphicsLinker* item : linkers()) {
        if (!item->firstAtom() || !item->secondAtom())
            continue;
        const auto first = query->indexOfAtom(item->firstAtom()->queryAtom());
        const auto second = query->indexOfAtom(item->secondAtom()->queryAtom());
        if (!first.second || !second.second)
            continue;
        auto constraint = boost::make_shared<LinkerConstraint>(first.first, second.first,
                                                               item->lengthCondition());
        constraint->setCyclicity(item->cyclicity());
        constraint->setLabel(item->label().toStdString());
        query->addSubstructureConstraint(constraint);
    }

    const corvane::AtomBondMap map = sceneAtomBondMap(*this);
    std::set<const corvane::Atom*> handledCentres;
    for (GraphicsBond* item : bonds()) {
        const corvane::BondPtr bond = item->bond();
        if (!bond)
            continue;
        const bool matchUnspecified = item->annotations().boolValue(matchUnspecifiedChiralityKey);
        if (const corvane::AtomPtr centre = drawn->wedgeAtom(bond, 1);
            centre && handledCentres.insert(centre.get()).second) {
            const auto vertex = drawn->indexOfAtom(centre);
            if (vertex.second)
                addTetrahedralStereoConstraint(*query, *drawn, vertex.first, map, matchUnspecified);
        }
        if (bond->doubleBondStereo() != corvane::NoEZStereo && item->queryBond() &&
            hasBondType(*item->queryBond(), corvane::Bond::Double) &&
            !item->annotations().boolValue(noDoubleBondStereoConstraintKey)) {
            const bool matchUnspecifiedCisTrans =
                !item->annotations().contains(matchUnspecifiedCisTransKey) ||
                item->annotations().boolValue(matchUnspecifiedCisTransKey);
            const auto edge = drawn->edgeOfBond(bond);
            if (edge.second)
                addDoubleBondStereoConstraint(*query, *drawn, edge.first, map,
                                              matchUnspecifiedCisTrans,
                                              bond->doubleBondStereo() == corvane::StereoEither);
        }
    }
    return query;
}

void GraphicsMolecule::setCentre(const QPointF& scenePoint)
{
    moveBy(scenePoint.x() - sceneBoundingRect().center().x(),
           scenePoint.y() - sceneBoundingRect().center().y());
}

void GraphicsMolecule::updateGlow()
{
    for (GraphicsAtom* atom : atoms())
        atom->setItemFlag(OutlinedLabel, false);
}

QRectF GraphicsMolecule::boundingRect() const
{
    QList<QPointF> corners;
    for (const QGraphicsItem* child : childItems()) {
        if (!child->isVisible())
            continue;
        const QRectF rect = child->boundingRect();
        for (const QPointF& corner :
             {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
            corners.append(child->mapToParent(corner));
    }
    const double margin = m_settings.margin();
    return pointsBoundingRect(corners).adjusted(-margin, -margin, margin, margin);
}

void GraphicsMolecule::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void GraphicsMolecule::writeSnapshot(QDataStream& stream, int selectionOnly) const
{
    encodeSceneSnapshot(stream, snapshotRecords(stream, selectionOnly));
}

SceneSnapshotRecords GraphicsMolecule::snapshotRecords(const QDataStream& stream,
                                                       int selectionOnly) const
{
    const bool selection = selectionOnly == 1;
    const QList<GraphicsAtom*> atomItems = selection ? selectedAtoms(false) : atoms();
    QHash<const GraphicsAtom*, qint32> indexes;
    SceneSnapshotRecords records;
    for (GraphicsAtom* item : atomItems) {
        indexes.insert(item, qint32(records.atoms.size()));
        SnapshotAtomRecord record;
        record.hasAtom = bool(item->atom());
        if (record.hasAtom)
            record.atomArchive = atomArchiveText(*item->atom());
        record.hasQueryAtom = bool(item->queryAtom());
        if (record.hasQueryAtom)
            record.queryAtomArchive = queryAtomArchiveText(*item->queryAtom());
        record.centre = item->centre();
        record.selected = item->isSelected();
        record.visible = item->isVisibleTo(this);
        record.enabled = item->isEnabled();
        record.itemFlags = qint32(item->itemFlags());
        record.toolFlag = item->toolFlag() != 0;
        const QFont font = item->font();
        record.font = encodedValue(stream, [&font](QDataStream& out) { out << font; });
        records.atoms.append(record);
    }
    const auto indexOf = [&indexes](const GraphicsAtom* atom) {
        return indexes.value(atom, -1);
    };
    for (GraphicsBond* item : selection ? selectedBonds(false) : bonds()) {
        const qint32 first = indexOf(item->beginAtom());
        const qint32 second = indexOf(item->endAtom());
        if (first < 0 || second < 0)
            continue;
        SnapshotBondRecord record;
        record.firstAtom = first;
        record.secondAtom = second;
        record.bondArchive = bondArchiveText(item->bond() ? *item->bond() : corvane::Bond());
        record.hasQueryBond = bool(item->queryBond());
        if (record.hasQueryBond)
            record.queryBondArchive = queryBondArchiveText(*item->queryBond());
        const QAnnotations& annotations = item->annotations();
        record.annotations =
            encodedValue(stream, [&annotations](QDataStream& out) { out << annotations; });
        record.enabled = item->isEnabled();
        record.toolFlag = item->toolFlag() != 0;
        record.style = item->drawingStyle();
        records.bonds.append(record);
    }
    // A linker goes only with both of its ends, so that a pasted selection never attaches one
    // to an atom it did not have.
    for (GraphicsLinker* item : linkers()) {
        const qint32 first = indexOf(item->firstAtom());
        const qint32 second = indexOf(item->secondAtom());
        if (first < 0 || second < 0)
            continue;
        SnapshotLinkerRecord record;
        record.label = item->label();
        record.firstAtom = first;
        record.secondAtom = second;
        record.conditionArchive = conditionArchiveText(item->lengthCondition());
        record.cyclicity = item->cyclicity();
        records.linkers.append(record);
    }
    records.settings = encodedValue(
        stream, [this](QDataStream& out) { writeChemicalDiagramSettings(out, m_settings); });
    records.position = pos();
    return records;
}

bool GraphicsMolecule::readSnapshot(QDataStream& stream)
{
    SceneSnapshotRecords records;
    SnapshotModels models;
    if (!decodeSceneSnapshot(stream, records) || !loadSnapshotModels(records, models))
        return false;

    QList<GraphicsAtom*> atomItems;
    for (qsizetype i = 0; i < records.atoms.size(); ++i) {
        const SnapshotAtomRecord& record = records.atoms[i];
        GraphicsAtom* item = addAtom(models.atoms[i], record.centre, 1);
        item->setQueryAtom(models.queryAtoms[i]);
        // Atom items are made selectable by the tools; a selected record brings that back.
        if (record.selected)
            item->setFlag(ItemIsSelectable, true);
        item->setSelected(record.selected);
        item->setVisible(record.visible);
        item->setEnabled(record.enabled);
        item->setItemFlags(std::uint32_t(record.itemFlags));
        item->setToolFlag(record.toolFlag ? 1 : 0);
        QFont font;
        readEncodedValue(record.font, stream, [&font](QDataStream& in) { in >> font; });
        if (item->font() != font)
            item->setFont(font);
        item->setCentre(record.centre);
        atomItems.append(item);
    }
    // Bonds and linkers of a damaged snapshot that name a missing atom are dropped.
    const auto namesTwoAtoms = [&records](qint32 first, qint32 second) {
        return records.hasAtomRecord(first) && records.hasAtomRecord(second) && first != second;
    };
    for (qsizetype i = 0; i < records.bonds.size(); ++i) {
        const SnapshotBondRecord& record = records.bonds[i];
        if (!namesTwoAtoms(record.firstAtom, record.secondAtom))
            continue;
        GraphicsBond* item =
            addBond(atomItems[record.firstAtom], atomItems[record.secondAtom], models.bonds[i]);
        item->setEnabled(record.enabled);
        item->setToolFlag(record.toolFlag ? 1 : 0);
        QAnnotations annotations;
        readEncodedValue(record.annotations, stream,
                         [&annotations](QDataStream& in) { in >> annotations; });
        item->annotations() = annotations;
        item->setDrawingStyle(record.style);
        if (record.hasQueryBond)
            item->setQueryBond(models.queryBonds[i]);
    }
    for (qsizetype i = 0; i < records.linkers.size(); ++i) {
        const SnapshotLinkerRecord& record = records.linkers[i];
        if (!namesTwoAtoms(record.firstAtom, record.secondAtom))
            continue;
        GraphicsLinker* item =
            createLinkerItem(atomItems[record.firstAtom], atomItems[record.secondAtom], this);
        item->setLengthCondition(models.conditions[i]);
        item->setLabel(record.label);
        item->setCyclicity(record.cyclicity);
        item->setOption(~0u, false);
    }

    for (GraphicsAtom* atom : atoms())
        atom->updateLabel();
    for (GraphicsBond* bond : bonds())
        bond->setVisible(bond->beginAtom() && bond->endAtom() &&
                         bond->beginAtom()->isVisibleTo(this) &&
                         bond->endAtom()->isVisibleTo(this));

    ChemicalDiagramSettings settings;
    readEncodedValue(records.settings, stream,
                     [&settings](QDataStream& in) { readChemicalDiagramSettings(in, settings); });
    setSettings(settings);
    setPos(records.position);
    return true;
}

QByteArray GraphicsMolecule::snapshot(int selectionOnly) const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    const SceneSnapshotRecords records = snapshotRecords(stream, selectionOnly);
    // Room for the whole stream at once: growing it record by record copies it again and again.
    bytes.reserve(encodedSizeEstimate(records));
    encodeSceneSnapshot(stream, records);
    return bytes;
}

GraphicsMolecule* GraphicsMolecule::fromSnapshot(const QByteArray& bytes)
{
    auto* molecule = new GraphicsMolecule;
    QDataStream stream(bytes);
    molecule->readSnapshot(stream);
    return molecule;
}

bool GraphicsMolecule::pasteSnapshot(const QByteArray& bytes, QList<GraphicsAtom*>& newAtoms,
                                     QList<GraphicsBond*>& newBonds)
{
    const QList<GraphicsAtom*> atomsBefore = atoms();
    const QList<GraphicsBond*> bondsBefore = bonds();
    QDataStream stream(bytes);
    if (!readSnapshot(stream))
        return false;
    for (GraphicsAtom* atom : atoms())
        if (!atomsBefore.contains(atom))
            newAtoms.append(atom);
    for (GraphicsBond* bond : bonds())
        if (!bondsBefore.contains(bond))
            newBonds.append(bond);
    return true;
}

corvane::AtomBondMap sceneAtomBondMap(const GraphicsMolecule& scene)
{
    corvane::AtomBondMap map;
    for (GraphicsAtom* atom : scene.atoms())
        map.insertAtom(atom->atom(), atom->queryAtom());
    for (GraphicsBond* bond : scene.bonds())
        map.insertBond(bond->bond(), bond->queryBond());
    return map;
}

void applyChiralityConstraints(GraphicsMolecule& scene, const SubstructureSearchQuery& query,
                               int wedgeOption)
{
    for (GraphicsBond* bond : scene.bonds())
        if (bond->bond())
            bond->bond()->setWedge(corvane::Bond::PlainWedge);
    const corvane::MoleculePtr drawn = scene.molecule();
    for (const auto& constraint : findSubstructureConstraints<TetrahedralStereoConstraint>(query)) {
        GraphicsAtom* centre = scene.queryAtomItem(queryAtomAt(query, constraint->atomId1()));
        GraphicsAtom* first = scene.queryAtomItem(queryAtomAt(query, constraint->atomId2()));
        GraphicsAtom* second = scene.queryAtomItem(queryAtomAt(query, constraint->atomId3()));
        GraphicsAtom* third = scene.queryAtomItem(queryAtomAt(query, constraint->atomId4()));
        if (!centre || !first || !second || !third)
            continue;
        const corvane::TetrahedralCentre record(*drawn, centre->atom(), first->atom(),
                                                second->atom(), third->atom(),
                                                constraint->stereoValue());
        const corvane::BondPtr wedgeBond = record.preferredWedgeBond(*drawn, wedgeOption);
        if (!wedgeBond)
            continue;
        wedgeBond->setWedge(record.wedgeCodeForBond(wedgeBond, *drawn));
        if (GraphicsBond* item = scene.bondItem(wedgeBond))
            item->annotations().setValue(matchUnspecifiedChiralityKey,
                                         constraint->matchUnspecified());
    }
}

void applyDoubleBondStereoConstraints(GraphicsMolecule& scene, const SubstructureSearchQuery& query)
{
    scene.molecule();
    QSet<GraphicsBond*> constrained;
    for (const auto& constraint : findSubstructureConstraints<DoubleBondStereoConstraint>(query)) {
        GraphicsAtom* first = scene.queryAtomItem(queryAtomAt(query, constraint->atomId2()));
        GraphicsAtom* second = scene.queryAtomItem(queryAtomAt(query, constraint->atomId3()));
        GraphicsBond* bond = first && second ? first->bondTo(second) : nullptr;
        if (!bond)
            continue;
        constrained.insert(bond);
        if (constraint->stereoValue() == corvane::StereoEither && bond->bond())
            bond->bond()->setDoubleBondStereo(corvane::StereoEither);
        bond->annotations().setValue(matchUnspecifiedCisTransKey, constraint->matchUnspecified());
    }
    for (GraphicsBond* bond : scene.bonds())
        if (bond->bond() && bond->bond()->doubleBondStereo() != corvane::NoEZStereo &&
            !constrained.contains(bond))
            bond->annotations().setValue(noDoubleBondStereoConstraintKey, true);
}

void updateHydrogenItems(GraphicsMolecule& scene)
{
    const corvane::MoleculePtr drawn = scene.molecule();
    if (!drawn)
        return;
    OEMoleculeBridge bridge(drawn.get());
    const HydrogenEdit edit = bridge.completeHydrogens();
    for (const corvane::AtomPtr& hydrogen : edit.added)
        addHydrogenAtomItem(hydrogen, *drawn, scene);
    for (const corvane::AtomPtr& hydrogen : edit.removed)
        if (GraphicsAtom* item = scene.atomItem(hydrogen))
            scene.removeAtom(item);
}

GraphicsAtom* addHydrogenAtomItem(const corvane::AtomPtr& hydrogen,
                                  const corvane::Molecule& molecule, GraphicsMolecule& scene)
{
    if (!hydrogen || hydrogen->elementType() != corvane::Hydrogen)
        return nullptr;
    GraphicsAtom* item = nullptr;
    for (const auto& edge : molecule.outEdgesOfAtom(hydrogen)) {
        GraphicsAtom* neighbour = scene.atomItem(molecule.neighbourAcross(edge, hydrogen));
        if (!neighbour || !(neighbour->itemFlags() & TakesHydrogens))
            continue;
        if (!item)
            item = scene.createAtomItem(hydrogen);
        GraphicsBond* bond =
            scene.addBond(item, neighbour, corvane::graphEdge(molecule.graph(), edge));
        item->setToolFlag(neighbour->toolFlag());
        if (bond)
            bond->setToolFlag(neighbour->toolFlag());
    }
    return item;
}

void copySnapshotToClipboard(const QByteArray& bytes)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(graphicsMoleculeSnapshotMimeType), bytes);
    clipboard->setMimeData(data);
}

void snapshotFromClipboard(QByteArray& bytes)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    const QString type = QString::fromLatin1(graphicsMoleculeSnapshotMimeType);
    if (data && data->hasFormat(type))
        bytes = data->data(type);
}
