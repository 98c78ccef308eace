#pragma once

// The scene item under which every atom, bond and linker item of a diagram lives. It holds the
// diagram's display settings and the scale from model coordinates to the scene, builds its
// items from a molecule or a query and back, and writes and reads snapshots of its items.

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ItemHelpers.h"
#include "canvas/snapshot/SceneSnapshotRecords.h"
#include "chemistry/AtomBondMap.h"
#include "chemistry/Coordinates.h"

#include <QByteArray>
#include <QGraphicsItem>
#include <QList>
#include <QPointF>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DiagramNotifier;
class GraphicsMolecule;
class GraphicsAtom;
class GraphicsBond;
class GraphicsLinker;
class ItemHitGrid;
class KeptStereoPerception;
class QDataStream;
class QueryAtom;
class QueryBond;
class SubstructureSearchQuery;

namespace corvane {
class Atom;
class Bond;
class Molecule;
} // namespace corvane

/// The clipboard type of diagram snapshots.
inline constexpr char graphicsMoleculeSnapshotMimeType[] =
    "application/x-brisvane-graphics-molecule-snapshot";

/// The scene molecule whose child the item is, or null.
GraphicsMolecule* sceneMoleculeOf(const QGraphicsItem* item);
/// True when the item belongs to a scene molecule in query mode.
bool inQueryMode(const QGraphicsItem* item);

/// The model position of a point in the molecule item's coordinates, in single precision.
corvane::XYCoordinate modelPosition(const QPointF& itemPoint, double scale);
/// The query atom at a constraint's atom id, or empty.
boost::shared_ptr<QueryAtom> queryAtomAt(const SubstructureSearchQuery& query, std::uint64_t id);

/// The scene bond length that shows the molecule's bonds at bondLength.
double bondLengthScale(const corvane::Molecule& molecule, double bondLength);

class GraphicsMolecule : public QGraphicsItem
{
public:
    explicit GraphicsMolecule(QGraphicsItem* parent = nullptr);
    ~GraphicsMolecule() override;

    /// Children of each kind, in child order.
    QList<GraphicsAtom*> atoms() const;
    QList<GraphicsBond*> bonds() const;
    QList<GraphicsLinker*> linkers() const;

    /// Selected atoms, each followed (unless explicitOnly) by its unselected hydrogen neighbours.
    QList<GraphicsAtom*> selectedAtoms(bool explicitOnly) const;
    /// Selected bonds, plus (unless explicitOnly) the hidden bonds to those hydrogens.
    QList<GraphicsBond*> selectedBonds(bool explicitOnly) const;
    QList<GraphicsLinker*> selectedLinkers() const;

    /// Clears the atom's 3D position; null for a null atom.
    GraphicsAtom* createAtomItem(const boost::shared_ptr<corvane::Atom>& atom);
    GraphicsAtom* createQueryAtomItem(const boost::shared_ptr<QueryAtom>& queryAtom,
                                      bool deferLabel = false);
    /// An item centred at the point; mode 1 (or an atom that has a 2D position) moves the atom's
    /// 2D position there too.
    GraphicsAtom* addAtom(const boost::shared_ptr<corvane::Atom>& atom, const QPointF& point,
                          int mode);
    GraphicsAtom* addQueryAtom(const boost::shared_ptr<QueryAtom>& queryAtom, const QPointF& point,
                               int mode);
    /// With a default query bond of the bond's type.
    GraphicsBond* addBond(GraphicsAtom* first, GraphicsAtom* second,
                          const boost::shared_ptr<corvane::Bond>& bond);
    /// With a model bond of the first listed bond type, else single.
    GraphicsBond* addQueryBond(GraphicsAtom* first, GraphicsAtom* second,
                               const boost::shared_ptr<QueryBond>& queryBond);
    /// With the length condition 1 to 3.
    GraphicsLinker* addLinker(GraphicsAtom* first, GraphicsAtom* second);
    /// Deletes the item with its bonds and linkers; the model objects are not touched.
    void removeAtom(GraphicsAtom* atom);
    void removeBond(GraphicsBond* bond);
    void removeLinker(GraphicsLinker* linker);

    /// First item holding that very object, else null.
    GraphicsAtom* atomItem(const boost::shared_ptr<corvane::Atom>& atom) const;
    GraphicsAtom* queryAtomItem(const boost::shared_ptr<QueryAtom>& queryAtom) const;
    GraphicsBond* bondItem(const boost::shared_ptr<corvane::Bond>& bond) const;

    QList<GraphicsAtom*> collidingAtoms(const GraphicsAtom* item, bool includeHidden,
                                        Qt::ItemSelectionMode mode) const;
    /// A colliding atom, preferring non-hydrogens; null when none.
    GraphicsAtom* atomNear(const GraphicsAtom* item, bool includeHidden,
                           Qt::ItemSelectionMode mode) const;

    /// Replaces all children by items for the molecule.
    void setMolecule(const boost::shared_ptr<corvane::Molecule>& molecule, bool includeHydrogens);
    /// Adds items for the query, with its stereo shown on the drawing.
    void setQuery(const boost::shared_ptr<SubstructureSearchQuery>& query, int wedgeOption);

    /// The drawing as a molecule sharing the items' atoms and bonds; positioned atoms follow
    /// their items.
    boost::shared_ptr<corvane::Molecule> molecule() const;
    /// The drawing as a query sharing the items' query atoms and bonds, with its stereo as
    /// constraints; hidden hydrogens are left out unless includeHiddenHydrogens is 1.
    boost::shared_ptr<SubstructureSearchQuery> query(int includeHiddenHydrogens) const;

    const ChemicalDiagramSettings& settings() const { return m_settings; }
    void setSettings(const ChemicalDiagramSettings& settings) { m_settings = settings; }
    /// Scene units per model coordinate unit.
    double bondLength() const { return m_sceneBondLength; }
    void setBondLength(double length) { m_sceneBondLength = length; }

    /// Whether the items show their query constraints; the view keeps it equal to its
    /// QueryMode option.
    bool queryMode() const { return m_queryMode; }
    void setQueryMode(bool on) { m_queryMode = on; }
    /// Where the items announce highlight changes and label edits.
    DiagramNotifier* notifier() const { return m_notifier.get(); }

    /// Moves the item so that the centre of its scene bounding rect is the point.
    void setCentre(const QPointF& scenePoint);
    /// Clears the outlined-label flag on every atom item.
    void updateGlow();

    /// The visible children's extent widened by the settings margin.
    QRectF boundingRect() const override;

    /// While one is held, the bounding rect is worked out once and kept: for framing steps that
    /// move the molecule item or the view but change none of the items.
    class KeptBounds
    {
    public:
        explicit KeptBounds(const GraphicsMolecule& molecule);
        ~KeptBounds();
        KeptBounds(const KeptBounds&) = delete;
        KeptBounds& operator=(const KeptBounds&) = delete;

    private:
        const GraphicsMolecule& m_molecule;
    };
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// The atom, bond and linker children filed by place, made on first use.
    ItemHitGrid& hitGrid() const;
    /// The grid when one is kept, else null.
    ItemHitGrid* keptHitGrid() const { return m_hitGrid.get(); }

    /// Writes the selection when selectionOnly is 1, else the whole scene.
    void writeSnapshot(QDataStream& stream, int selectionOnly) const;
    /// Adds the snapshot's items to this molecule and takes its settings and position. Records
    /// that cannot be read whole, counts out of range and bonds or linkers naming a missing atom
    /// are dropped; a stream that fails part way adds nothing.
    /// Returns false when nothing could be read.
    bool readSnapshot(QDataStream& stream);
    QByteArray snapshot(int selectionOnly) const;
    /// A new molecule item without parent; an unreadable snapshot gives an empty one.
    static GraphicsMolecule* fromSnapshot(const QByteArray& bytes);
    /// Reads the snapshot into this molecule and appends the new atom and bond items to the
    /// lists, in child order. Returns false, and adds nothing, when the bytes cannot be read.
    bool pasteSnapshot(const QByteArray& bytes, QList<GraphicsAtom*>& newAtoms,
                       QList<GraphicsBond*>& newBonds);
    /// Brings the items to the state of a whole-diagram snapshot as a scene read from it anew
    /// and then switched to the query mode would have them, keeping the atom and bond items it
    /// has now (an undo step changes few). The items' model objects whose archive texts the
    /// snapshot repeats are kept rather than read again. `liveRecords`, when given, are
    /// snapshotRecords(0) of the scene as it is now, whose texts spare writing the objects
    /// again. False, with nothing changed, when there is no item to keep or the bytes do not
    /// read.
    bool restoreKeepingItems(const QByteArray& bytes, bool queryMode,
                             const SceneSnapshotRecords* liveRecords = nullptr);
    /// The same from the snapshot's records (as a decoded snapshot gives them).
    bool restoreKeepingItems(const SceneSnapshotRecords& records, bool queryMode,
                             const SceneSnapshotRecords* liveRecords = nullptr);
    /// The records of the selection (selectionOnly 1) or of the whole scene, as snapshot writes
    /// them.
    SceneSnapshotRecords snapshotRecords(int selectionOnly) const;
    /// snapshotRecords(0) with every record written anew, none taken again from the records
    /// kept for items that did not change since: for comparing the two.
    SceneSnapshotRecords freshSnapshotRecords() const;

    /// The items the last restoreKeepingItems made over (or made new); an atom made over has its
    /// label laid out again.
    struct RestoreWork
    {
        qsizetype atomsRenewed = 0;
        qsizetype bondsRenewed = 0;
        /// Kept atom items only placed at their record's centre.
        qsizetype atomsMoved = 0;
        /// Query atoms and query bonds read from the records (the items made over and the kept
        /// atoms that take the query atom read), whose texts keepRestoredQueryTexts keeps.
        qsizetype queryObjectsRead = 0;
    };
    const RestoreWork& lastRestoreWork() const { return m_lastRestoreWork; }
    /// Takes the flags a tool set on the items right after the last restore as part of that
    /// restore, so that the next one does not take them for changes made since.
    void noteToolState();
    /// Takes the query texts the last restoreKeepingItems read as the ones the items' query
    /// objects write, so that the next snapshot does not write them again: for records this
    /// writer wrote (the history's), whose texts writing their objects again would give. Right
    /// after the restore, before any item changes.
    void keepRestoredQueryTexts() const;
    /// The records the items stood for right after the last restoreKeepingItems, which the next
    /// one compares the items with; null before the first or after a full one that failed.
    const SceneSnapshotRecords* recordsKeptAtLastRestore() const
    {
        return m_restored ? &m_restored->written : nullptr;
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    /// Deletes an atom item that no bond or linker names any more.
    static void deleteLoneAtomItem(GraphicsAtom* atom);
    /// The records of the selection (selectionOnly 1) or of the whole scene, with values encoded
    /// as the stream would encode them.
    SceneSnapshotRecords snapshotRecords(const QDataStream& stream, int selectionOnly) const;
    /// The same; `takeKept` takes the whole scene's records of the items that write what they
    /// wrote last as they were, and keeps the others for the next time.
    SceneSnapshotRecords snapshotRecords(const QDataStream& stream, int selectionOnly,
                                         bool takeKept) const;
    /// The item of a snapshot's atom record (`index` among the records) with the record's state:
    /// the reused item made over, or a new one.
    GraphicsAtom* snapshotAtomItem(GraphicsAtom* reused, const SceneSnapshotRecords& records,
                                   const SnapshotModels& models, qsizetype index,
                                   const QDataStream& stream);
    /// The items of all the atom records, taking over the reused items in their order.
    QList<GraphicsAtom*> snapshotAtomItems(const SceneSnapshotRecords& records,
                                           const SnapshotModels& models,
                                           const QList<GraphicsAtom*>& reused,
                                           const QDataStream& stream);
    void applyAtomRecord(GraphicsAtom* item, const SnapshotAtomRecord& record,
                         const QDataStream& stream);
    /// The item of a snapshot's bond record (`index` among the records): the reused item made
    /// over, or a new one, between the items of its atoms.
    GraphicsBond* snapshotBondItem(GraphicsBond* reused, const QList<GraphicsAtom*>& atomItems,
                                   const SnapshotBondRecord& record, const SnapshotModels& models,
                                   std::size_t index, const QDataStream& stream);
    void applyBondRecord(GraphicsBond* item, const SnapshotBondRecord& record,
                         const QDataStream& stream);
    /// Adds the linkers, updates the labels when asked, shows the bonds of shown atoms and takes
    /// the settings and the position.
    void finishSnapshotItems(const SceneSnapshotRecords& records,
                             const QList<GraphicsAtom*>& atomItems, const SnapshotModels& models,
                             const QDataStream& stream, bool updateLabels);

    /// The items' state right after a restore, to tell the items an edit or a selection has
    /// touched since.
    struct RestoredAtom
    {
        const GraphicsAtom* item = nullptr;
        const void* atom = nullptr;
        const void* queryAtom = nullptr;
        QPointF centre;
        bool selected = false;
        bool visible = true;
        bool enabled = true;
        std::uint32_t itemFlags = 0;
        std::uint8_t toolFlag = 0;
        QGraphicsItem::GraphicsItemFlags flags;
    };
    struct RestoredBond
    {
        const GraphicsBond* item = nullptr;
        const void* bond = nullptr;
        const void* queryBond = nullptr;
        const GraphicsAtom* begin = nullptr;
        const GraphicsAtom* end = nullptr;
        QGraphicsItem::GraphicsItemFlags flags;
        bool selected = false;
    };
    struct RestoredState
    {
        SceneSnapshotRecords records;
        bool queryMode = false;
        std::vector<RestoredAtom> atoms;
        std::vector<RestoredBond> bonds;
        /// What the items wrote right after the restore: an item that writes the same now is
        /// still as the read of its record made it, whatever was done to the scene since.
        SceneSnapshotRecords written;
        /// The items (their indexes) whose query objects were read from the records; the others
        /// kept theirs, which write their texts already.
        std::vector<qsizetype> queryAtomsRead;
        std::vector<qsizetype> queryBondsRead;
    };
    /// `written`, when given, holds the records of the items the restore kept as they wrote
    /// them before it, at the indexes `writtenAtoms` and `writtenBonds` give for each item now
    /// (-1 for none); the others are written here, their query objects aside: those are the
    /// ones read from `records`, which the restore does not change, and stand for their texts.
    void rememberRestoredState(SceneSnapshotRecords records, bool queryMode,
                               const SceneSnapshotRecords* written = nullptr,
                               const std::vector<qsizetype>* writtenAtoms = nullptr,
                               const std::vector<qsizetype>* writtenBonds = nullptr);
    /// The record of one atom or bond item as snapshots write it; with `read`, the record its
    /// query object was read from, whose text it takes instead of writing its own.
    SnapshotAtomRecord atomRecord(const GraphicsAtom* item, const QDataStream& stream,
                                  const SnapshotAtomRecord* read = nullptr) const;
    SnapshotBondRecord bondRecord(const GraphicsBond* item, qint32 first, qint32 second,
                                  const QDataStream& stream,
                                  const SnapshotBondRecord* read = nullptr) const;
    /// Makes over only the items that are no longer as the last restore left them (their records
    /// in `liveRecords` differ from the ones written then) and the items whose records differ
    /// from the ones read then, with their neighbours. Items are found by themselves and records
    /// by an alignment with the ones read then, so that items added or removed before an item
    /// leave it kept; new items take their records' places in the child order. False, with
    /// nothing changed, without live records, a remembered restore or the same settings, or when
    /// the items do not match the live records.
    bool restoreChangedItems(const SceneSnapshotRecords& target, const QDataStream& stream,
                             bool queryMode, const SceneSnapshotRecords* liveRecords);

    ChemicalDiagramSettings m_settings;
    double m_sceneBondLength = m_settings.bondLength();
    bool m_queryMode = false;
    RestoreWork m_lastRestoreWork;
    std::optional<RestoredState> m_restored;
    std::unique_ptr<DiagramNotifier> m_notifier;
    /// Held KeptBounds and the rect they keep.
    mutable int m_boundsKeepers = 0;
    mutable std::optional<QRectF> m_keptBounds;
    /// The stereo perception query() made of the drawing, for the next call on the same drawing.
    mutable std::shared_ptr<KeptStereoPerception> m_keptStereo;
    mutable std::unique_ptr<ItemHitGrid> m_hitGrid;
    /// The record last written for each item, with what it was written from.
    struct KeptItemRecords;
    mutable std::shared_ptr<KeptItemRecords> m_keptRecords;
};

/// The atom and bond records this thread has written for whole-scene snapshots, not taken
/// again as kept: for tests that count the work of an operation.
std::uint64_t snapshotItemRecordsWritten();
/// Called on this thread with the molecule and its records each time snapshotRecords has taken
/// records kept for unchanged items (an empty function for none): tests compare them with
/// freshSnapshotRecords.
void setKeptSnapshotRecordsCheck(
    std::function<void(const GraphicsMolecule&, const SceneSnapshotRecords&)> check);

/// For every atom item its atom with its query atom, for every bond item its bond with its
/// query bond.
corvane::AtomBondMap sceneAtomBondMap(const GraphicsMolecule& scene);
/// Shows the query's tetrahedral constraints as wedges.
void applyChiralityConstraints(GraphicsMolecule& scene, const SubstructureSearchQuery& query,
                               int wedgeOption);
/// Shows the query's double-bond constraints on the bonds.
void applyDoubleBondStereoConstraints(GraphicsMolecule& scene,
                                      const SubstructureSearchQuery& query);
/// Adds and removes hydrogen items as the toolkit's hydrogen completion asks.
void updateHydrogenItems(GraphicsMolecule& scene);
/// The item for one added hydrogen with its bonds to heavy atoms that take hydrogens, or null.
GraphicsAtom* addHydrogenAtomItem(const boost::shared_ptr<corvane::Atom>& hydrogen,
                                  const corvane::Molecule& molecule, GraphicsMolecule& scene);

/// Puts the bytes on the application clipboard under the snapshot type.
void copySnapshotToClipboard(const QByteArray& bytes);
/// Fills the array when the clipboard holds the snapshot type; otherwise leaves it unchanged.
void snapshotFromClipboard(QByteArray& bytes);
