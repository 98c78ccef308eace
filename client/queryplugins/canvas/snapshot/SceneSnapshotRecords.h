#pragma once

// A diagram snapshot as plain records: the counts, archive texts, flags and positions of its atom,
// bond and linker items, decoded from and encoded to the snapshot's QDataStream layout, and the
// model objects loaded from the archive texts. Nothing here makes a graphics item, so bytes from
// the clipboard are checked whole before a scene is touched.
//
// The label fonts, the bond annotations and the display settings block are Gui-side values; the
// records carry each as the bytes of its own QDataStream encoding, whose extent the decoder
// checks, for the scene side to read with the value's own reader.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

class QDataStream;
class QueryAtom;
class QueryBond;

namespace Conditions {
template <typename T> class Condition;
}

struct SnapshotAtomRecord
{
    bool hasAtom = false;
    QString atomArchive;
    bool hasQueryAtom = false;
    QString queryAtomArchive;
    QPointF centre;
    bool selected = false;
    bool visible = true;
    bool enabled = false;
    qint32 itemFlags = 0;
    bool toolFlag = false;
    /// QDataStream encoding of the label's QFont.
    QByteArray font;
};

struct SnapshotBondRecord
{
    qint32 firstAtom = -1;
    qint32 secondAtom = -1;
    QString bondArchive;
    bool hasQueryBond = false;
    QString queryBondArchive;
    /// QDataStream encoding of the bond item's QAnnotations.
    QByteArray annotations;
    bool enabled = false;
    bool toolFlag = false;
    qint32 style = 0;
};

struct SnapshotLinkerRecord
{
    QString label;
    qint32 firstAtom = -1;
    qint32 secondAtom = -1;
    QString conditionArchive;
    /// The path's cyclicity mode (0 ring bonds allowed, 2 none). Kept in a block after the
    /// position, written only when a linker has a mode other than 0, so that snapshots of
    /// drawings without such linkers keep the plain layout.
    qint32 cyclicity = 0;
};

struct SceneSnapshotRecords
{
    QList<SnapshotAtomRecord> atoms;
    QList<SnapshotBondRecord> bonds;
    QList<SnapshotLinkerRecord> linkers;
    /// QDataStream encoding of the ChemicalDiagramSettings block.
    QByteArray settings;
    QPointF position;

    /// True when the index names one of the atom records.
    bool hasAtomRecord(qint32 index) const { return index >= 0 && index < atoms.size(); }
    /// True when both indices name atom records, and not the same one.
    bool namesTwoAtoms(qint32 first, qint32 second) const
    {
        return hasAtomRecord(first) && hasAtomRecord(second) && first != second;
    }
};

/// Reads a whole snapshot. False, with the reason in *error when given, when the stream runs
/// short or fails, a count is negative or larger than the bytes that remain, a position, size
/// or length is NaN or infinite, or a font, annotation or settings encoding is not well formed or
/// holds a value that could not be written again (a font without a family); the records are then
/// incomplete.
bool decodeSceneSnapshot(QDataStream& stream, SceneSnapshotRecords& records,
                         QString* error = nullptr);
bool decodeSceneSnapshot(const QByteArray& bytes, SceneSnapshotRecords& records,
                         QString* error = nullptr);
/// Reads over one display-settings block with the decoder's checks: every count and length
/// within the data, colours of known specs, fonts of the known stream version that name a family,
/// finite sizes.
/// False, with the reason in *error when given, at the first field that fails; the stream is then
/// left part way through the block.
bool checkSettingsBlock(QDataStream& stream, QString* error = nullptr);
/// Writes the records in the snapshot layout; the encoded values are written as they are.
void encodeSceneSnapshot(QDataStream& stream, const SceneSnapshotRecords& records);
/// About the number of bytes encodeSceneSnapshot writes for the records (never fewer than the
/// texts and values they carry).
qsizetype encodedSizeEstimate(const SceneSnapshotRecords& records);
/// The snapshot bytes of the records, written at the default stream version in one allocation.
QByteArray encodedSceneSnapshot(const SceneSnapshotRecords& records);

/// The model objects of a snapshot's records, index by index; a query atom or bond, or a
/// condition, is empty where the record carries none.
struct SnapshotModels
{
    std::vector<corvane::AtomPtr> atoms;
    std::vector<boost::shared_ptr<QueryAtom>> queryAtoms;
    std::vector<corvane::BondPtr> bonds;
    std::vector<boost::shared_ptr<QueryBond>> queryBonds;
    std::vector<boost::shared_ptr<Conditions::Condition<int>>> conditions;
};

/// True when the two points have the same bits, as the snapshot writes them (-0 is not 0).
bool sameSnapshotPoint(const QPointF& a, const QPointF& b);
/// True when the two records are the same value for value; positions compare by their bits.
bool sameAtomRecord(const SnapshotAtomRecord& a, const SnapshotAtomRecord& b);
bool sameBondRecord(const SnapshotBondRecord& a, const SnapshotBondRecord& b);
/// True when the two atom archive texts hold the same values but for the 2D and 3D positions,
/// which a read takes from the record's centre and clears; a text that does not load equals
/// only itself.
bool sameAtomArchiveButPosition(const QString& a, const QString& b);
/// True when the two query atom archive texts hold the same values but for the position.
bool sameQueryAtomArchiveButPosition(const QString& a, const QString& b);
/// True when the two atom records read into the same item but for where it lies: they differ at
/// most in their centres, in their atoms' positions and in their query atoms' positions (which
/// a read keeps: a kept item then takes the query atom of the record it is to stand for).
bool sameAtomRecordButPlace(const SnapshotAtomRecord& a, const SnapshotAtomRecord& b);

/// The records whose model objects a load makes, index by index; an empty list stands for all.
struct SnapshotModelSelection
{
    std::vector<bool> atoms;
    std::vector<bool> bonds;
    /// Of the atom records left out, those whose query atom alone is made.
    std::vector<bool> queryAtoms;
};

/// Model objects that stand for archive texts read or written before, by text.
struct KnownSnapshotModels
{
    QHash<QString, std::vector<corvane::AtomPtr>> atoms;
    QHash<QString, std::vector<boost::shared_ptr<QueryAtom>>> queryAtoms;
    QHash<QString, std::vector<corvane::BondPtr>> bonds;
    QHash<QString, std::vector<boost::shared_ptr<QueryBond>>> queryBonds;
};

/// The atoms, query atoms, bonds and query bonds of `current` (its conditions are left out) by
/// the archive text each writes now, each object once: a load takes over an object only for
/// the text it would read into a new one, and records of equal texts take the objects in the
/// order of `current`.
KnownSnapshotModels knownSnapshotModels(const SnapshotModels& current);
/// The same for objects whose texts are known already: `texts` holds the records that `current`
/// wrote, index by index (the archive of an object `current` lacks is not used).
KnownSnapshotModels knownSnapshotModels(const SnapshotModels& current,
                                        const SceneSnapshotRecords& texts);

/// New model objects from every archive text of the records, through the checked archive
/// reader. False, with the reason in *error when given, at the first text that is refused or
/// does not load; a record without a text gets a new default object. A text that `known` holds
/// an object for takes that object instead, and each known object is taken at most once. With
/// `only`, the records it leaves out get no objects (empty pointers) and their texts are not read.
bool loadSnapshotModels(const SceneSnapshotRecords& records, SnapshotModels& models,
                        QString* error = nullptr, KnownSnapshotModels* known = nullptr,
                        const SnapshotModelSelection* only = nullptr);

/// The number of archive texts this thread has made for records, for tests that count the work
/// of an operation.
std::uint64_t archiveTextsWritten();
/// Of those, the texts the archive writer wrote: an atom's or a bond's text is written once for
/// the values it holds and then reused while they stay the same.
std::uint64_t archiveTextsSerialised();
/// Text archives (header included) of the model objects, as snapshots carry them.
QString atomArchiveText(const corvane::Atom& atom);
QString bondArchiveText(const corvane::Bond& bond);
QString queryAtomArchiveText(const QueryAtom& queryAtom);
QString queryBondArchiveText(const QueryBond& queryBond);
QString conditionArchiveText(const boost::shared_ptr<Conditions::Condition<int>>& condition);
/// Takes the text as the one the query atom or bond writes until it changes, unless a text kept
/// for it holds: for an object just read from a text this writer wrote, which writing it again
/// would give.
void keepQueryAtomArchiveText(const QueryAtom& queryAtom, const QString& text);
void keepQueryBondArchiveText(const QueryBond& queryBond, const QString& text);

/// Load a text archive into the object through the checked archive reader; a text that is
/// refused or does not load leaves the object as it was and returns false, with the reason in
/// *error when given.
bool atomFromArchive(const std::string& text, corvane::Atom& atom, std::string* error = nullptr);
bool bondFromArchive(const std::string& text, corvane::Bond& bond, std::string* error = nullptr);
bool queryAtomFromArchive(const std::string& text, QueryAtom& queryAtom,
                          std::string* error = nullptr);
bool queryBondFromArchive(const std::string& text, QueryBond& queryBond,
                          std::string* error = nullptr);
bool conditionFromArchive(const std::string& text,
                          boost::shared_ptr<Conditions::Condition<int>>& condition,
                          std::string* error = nullptr);

/// True when the two atoms hold the same values an atom archive text carries, the id aside;
/// floats by their bits.
bool sameArchivedValuesButId(const corvane::Atom& a, const corvane::Atom& b);
/// True when the two atoms, or the two bonds, hold the same values their archive texts carry;
/// floats by their bits.
bool sameArchivedValues(const corvane::Atom& a, const corvane::Atom& b);
bool sameArchivedValues(const corvane::Bond& a, const corvane::Bond& b);

/// What the archive text of a query atom or bond follows: its edit stamp and, for a query atom,
/// what the stamp does not (its label, which its reference can change, and its annotations).
/// While it is the same, the object writes the same text.
struct QueryTextSource
{
    std::uint64_t stamp = 0;
    std::string label;
    std::vector<corvane::Annotations::Entry> entries;
};
QueryTextSource queryTextSource(const QueryAtom& queryAtom);
QueryTextSource queryTextSource(const QueryBond& queryBond);
bool writesSameText(const QueryTextSource& source, const QueryAtom& queryAtom);
bool writesSameText(const QueryTextSource& source, const QueryBond& queryBond);
