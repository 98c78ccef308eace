#include "canvas/snapshot/SceneSnapshotRecords.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/Atom.h"
#include "chemistry/CheckedTextArchive.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>
#include <QSet>

#include <boost/archive/text_oarchive.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <type_traits>
#include <unordered_map>
#include <vector>

bool sameArchivedValuesButId(const corvane::Atom& a, const corvane::Atom& b)
{
    const auto sameBits = [](float x, float y) {
        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
    };
    return a.entries() == b.entries() && a.elementType() == b.elementType() &&
           a.massNumber() == b.massNumber() && a.name() == b.name() &&
           a.formalCharge() == b.formalCharge() && sameBits(a.position().x(), b.position().x()) &&
           sameBits(a.position().y(), b.position().y()) &&
           sameBits(a.position3D().x(), b.position3D().x()) &&
           sameBits(a.position3D().y(), b.position3D().y()) &&
           sameBits(a.position3D().z(), b.position3D().z()) && a.cipLabel() == b.cipLabel() &&
           a.stereoGroup().kind == b.stereoGroup().kind &&
           a.stereoGroup().number == b.stereoGroup().number;
}

bool sameArchivedValues(const corvane::Atom& a, const corvane::Atom& b)
{
    return a.id() == b.id() && sameArchivedValuesButId(a, b);
}

bool sameArchivedValues(const corvane::Bond& a, const corvane::Bond& b)
{
    return a.entries() == b.entries() && a.type() == b.type() && a.wedge() == b.wedge() &&
           a.inRing().value == b.inRing().value && a.id() == b.id() &&
           a.doubleBondStereo() == b.doubleBondStereo();
}

QueryTextSource queryTextSource(const QueryAtom& queryAtom)
{
    return {queryAtom.editStamp(), queryAtom.label(), queryAtom.entries()};
}

QueryTextSource queryTextSource(const QueryBond& queryBond)
{
    return {queryBond.editStamp(), {}, {}};
}

bool writesSameText(const QueryTextSource& source, const QueryAtom& queryAtom)
{
    return source.stamp == queryAtom.editStamp() && source.label == queryAtom.label() &&
           source.entries == queryAtom.entries();
}

bool writesSameText(const QueryTextSource& source, const QueryBond& queryBond)
{
    return source.stamp == queryBond.editStamp();
}

namespace {

/// The stream version whose QFont encoding the decoder knows (Qt 6.0 to 6.5).
constexpr int knownFontStreamVersion = QDataStream::Qt_6_0;
/// QColor::ExtendedRgb, the last of the specs (QColor is a Gui type).
constexpr qint8 highestColourSpec = 5;
/// The length field of a QString or a QByteArray.
constexpr qint64 minimumStringSize = 4;

/// Reads the snapshot layout field by field; the first failure is kept and ends the read.
class SnapshotDecoder
{
public:
    explicit SnapshotDecoder(QDataStream& stream) : m_stream(stream) {}

    bool decode(SceneSnapshotRecords& records)
    {
        const qint32 atomCount = readCount("atom");
        for (qint32 i = 0; i < atomCount && ok(); ++i)
            records.atoms.append(readAtom());
        const qint32 bondCount = readCount("bond");
        for (qint32 i = 0; i < bondCount && ok(); ++i)
            records.bonds.append(readBond());
        const qint32 linkerCount = readCount("linker");
        for (qint32 i = 0; i < linkerCount && ok(); ++i)
            records.linkers.append(readLinker());
        records.settings = captured([this] { skipSettingsBlock(); });
        m_stream >> records.position;
        checkStream("position");
        checkFinite(records.position, "position");
        if (ok())
            readLinkerCyclicities(records.linkers);
        return ok();
    }

    /// One display-settings block on its own.
    bool checkSettings()
    {
        skipSettingsBlock();
        return ok();
    }

    const QString& error() const { return m_error; }

private:
    bool ok() const { return m_error.isEmpty(); }

    void fail(const QString& what)
    {
        if (ok())
            m_error = what;
    }

    void checkStream(const char* field)
    {
        if (m_stream.status() != QDataStream::Ok)
            fail(QStringLiteral("the snapshot ends or fails in its %1").arg(QLatin1String(field)));
    }

    qint64 remaining() const { return m_stream.device()->bytesAvailable(); }

    /// NaN and infinities have no place in a drawing: one spreads through every position and
    /// length computed from it.
    void checkFinite(double value, const char* field)
    {
        if (ok() && !std::isfinite(value))
            fail(QStringLiteral("the %1 is not a finite number").arg(QLatin1String(field)));
    }

    void checkFinite(const QPointF& point, const char* field)
    {
        checkFinite(point.x(), field);
        checkFinite(point.y(), field);
    }

    /// A count that cannot exceed the items the bytes left can hold, each taking at least
    /// `itemSize` bytes.
    qint64 readBoundedCount(const char* what, qint64 itemSize = 1)
    {
        if (!ok())
            return 0;
        quint32 count = 0;
        m_stream >> count;
        checkStream(what);
        if (ok() && qint64(count) * itemSize > remaining())
            fail(QStringLiteral("the %1 count %2 exceeds the data")
                     .arg(QLatin1String(what))
                     .arg(count));
        return ok() ? qint64(count) : 0;
    }

    qint32 readCount(const char* what)
    {
        if (!ok())
            return 0;
        qint32 count = 0;
        m_stream >> count;
        checkStream(what);
        if (ok() && (count < 0 || count > remaining()))
            fail(QStringLiteral("the %1 count %2 is out of range")
                     .arg(QLatin1String(what))
                     .arg(count));
        return ok() ? count : 0;
    }

    template <class Skip> QByteArray captured(Skip skip)
    {
        if (!ok())
            return {};
        QIODevice* device = m_stream.device();
        const qint64 start = device->pos();
        skip();
        if (!ok())
            return {};
        const qint64 end = device->pos();
        if (!device->seek(start)) {
            fail(QStringLiteral("the snapshot device cannot seek"));
            return {};
        }
        QByteArray bytes = device->read(end - start);
        if (bytes.size() != end - start)
            fail(QStringLiteral("the snapshot device cannot be read again"));
        return bytes;
    }

    /// A QString's encoding: a byte length (all bits set for a null string) that is even and
    /// within the data, then the UTF-16 text.
    void skipString(const char* what)
    {
        if (!ok())
            return;
        quint32 length = 0;
        m_stream >> length;
        checkStream(what);
        if (!ok() || length == 0xffffffffu)
            return;
        if (length % 2 != 0 || length > remaining() ||
            length > quint32(std::numeric_limits<int>::max())) {
            fail(QStringLiteral("the %1 has a text length %2 that does not fit the data")
                     .arg(QLatin1String(what))
                     .arg(length));
            return;
        }
        if (m_stream.skipRawData(int(length)) != int(length))
            fail(QStringLiteral("the snapshot ends in its %1").arg(QLatin1String(what)));
    }

    /// A QColor's encoding: its spec (one of the specs a colour can have), alpha, three
    /// components and padding.
    void skipColour()
    {
        if (!ok())
            return;
        qint8 colourSpec = 0;
        quint16 components[5] = {};
        m_stream >> colourSpec;
        for (quint16& component : components)
            m_stream >> component;
        checkStream("colour");
        if (ok() && (colourSpec < 0 || colourSpec > highestColourSpec))
            fail(QStringLiteral("a colour has the unknown spec %1").arg(colourSpec));
    }

    void skipFont()
    {
        if (!ok())
            return;
        if (m_stream.version() != knownFontStreamVersion) {
            fail(
                QStringLiteral("fonts of stream version %1 are not known").arg(m_stream.version()));
            return;
        }
        skipString("font family");
        skipString("font style name");
        double pointSize = 0;
        qint32 pixelSize = 0;
        quint8 styleHint = 0;
        quint16 styleStrategy = 0;
        quint16 weight = 0;
        quint8 bits = 0;
        quint16 stretch = 0;
        quint8 extendedBits = 0;
        qint32 letterSpacing = 0;
        qint32 wordSpacing = 0;
        quint8 hinting = 0;
        quint8 capital = 0;
        m_stream >> pointSize >> pixelSize >> styleHint >> styleStrategy >> weight >> bits >>
            stretch >> extendedBits >> letterSpacing >> wordSpacing >> hinting >> capital;
        checkStream("font");
        checkFinite(pointSize, "font point size");
        // Qt writes a font's first family from this list: a font without one cannot be written.
        const qint64 families = readBoundedCount("font family list", minimumStringSize);
        if (ok() && families == 0)
            fail(QStringLiteral("a font has no family"));
        for (qint64 i = 0; i < families && ok(); ++i)
            skipString("font family list");
    }

    void skipSettingsBlock()
    {
        if (!ok())
            return;
        qint32 version = 0;
        qint32 flags = 0;
        m_stream >> version >> flags;
        checkStream("settings");
        if (version < 3)
            skipColour();
        skipColour();
        skipFont();
        if (version < 4) {
            skipFont();
            skipFont();
        }
        skipFont();
        double lineWidth = 0;
        double margin = 0;
        double bondLength = 0;
        bool opaque = false;
        m_stream >> lineWidth >> margin >> bondLength >> opaque;
        checkStream("settings");
        checkFinite(lineWidth, "settings line width");
        checkFinite(margin, "settings margin");
        checkFinite(bondLength, "settings bond length");
        for (int i = 0; i < 3; ++i)
            skipColour();
        bool halo = false;
        m_stream >> halo;
        checkStream("settings");
    }

    void skipAnnotations()
    {
        qint32 version = 0;
        m_stream >> version;
        checkStream("bond annotations");
        const qint64 count = readBoundedCount("bond annotation", 2 * minimumStringSize);
        for (qint64 i = 0; i < count && ok(); ++i) {
            QString key;
            QByteArray value;
            m_stream >> key >> value;
            checkStream("bond annotations");
        }
    }

    SnapshotAtomRecord readAtom()
    {
        SnapshotAtomRecord record;
        m_stream >> record.hasAtom;
        if (record.hasAtom)
            m_stream >> record.atomArchive;
        m_stream >> record.hasQueryAtom;
        if (record.hasQueryAtom)
            m_stream >> record.queryAtomArchive;
        m_stream >> record.centre >> record.selected >> record.visible >> record.enabled >>
            record.itemFlags >> record.toolFlag;
        checkStream("atom record");
        checkFinite(record.centre, "atom centre");
        record.font = captured([this] { skipFont(); });
        return record;
    }

    SnapshotBondRecord readBond()
    {
        SnapshotBondRecord record;
        m_stream >> record.firstAtom >> record.secondAtom >> record.bondArchive >>
            record.hasQueryBond;
        if (record.hasQueryBond)
            m_stream >> record.queryBondArchive;
        checkStream("bond record");
        record.annotations = captured([this] { skipAnnotations(); });
        m_stream >> record.enabled >> record.toolFlag >> record.style;
        checkStream("bond record");
        return record;
    }

    /// The optional trailing block: the linker count again, then one mode per linker. A block
    /// that does not fit the linkers read is ignored and every linker keeps mode 0.
    void readLinkerCyclicities(QList<SnapshotLinkerRecord>& linkers)
    {
        if (m_stream.atEnd())
            return;
        qint32 count = -1;
        m_stream >> count;
        if (m_stream.status() != QDataStream::Ok || count != linkers.size())
            return;
        QList<qint32> modes;
        for (qint32 i = 0; i < count; ++i) {
            qint32 mode = 0;
            m_stream >> mode;
            if (m_stream.status() != QDataStream::Ok)
                return;
            modes.append(mode == 2 ? 2 : 0);
        }
        for (qint32 i = 0; i < count; ++i)
            linkers[i].cyclicity = modes[i];
    }

    SnapshotLinkerRecord readLinker()
    {
        SnapshotLinkerRecord record;
        m_stream >> record.label >> record.firstAtom >> record.secondAtom >>
            record.conditionArchive;
        checkStream("linker record");
        return record;
    }

    QDataStream& m_stream;
    QString m_error;
};

thread_local std::uint64_t archiveTextCount = 0;
thread_local std::uint64_t archiveTextSerialisedCount = 0;

/// The stream archive texts are written on, emptied. A scene writes a few texts per item: one
/// stream serves them all, and as it holds chars only, the archive needs no code conversion
/// facet of its own.
std::ostringstream& archiveStream()
{
    thread_local std::ostringstream text;
    text.str(std::string());
    text.clear();
    return text;
}

template <class T> QString serialisedText(const T& value)
{
    ++archiveTextSerialisedCount;
    std::ostringstream& text = archiveStream();
    {
        boost::archive::text_oarchive archive(text, boost::archive::no_codecvt);
        archive << value;
    }
    return QString::fromStdString(text.str());
}

/// A float as the text archive writes it, on the stream it writes on.
std::string archivedFloatText(float value)
{
    std::ostringstream& text = archiveStream();
    const std::ios_base::fmtflags flags = text.flags();
    const std::streamsize precision = text.precision();
    text << std::setprecision(std::numeric_limits<float>::max_digits10) << std::scientific << value;
    text.flags(flags);
    text.precision(precision);
    return text.str();
}

/// Every value an atom's or a bond's archive holds, as bytes: equal keys write equal texts.
class ArchivedFieldsKey
{
public:
    template <class T> void add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void add(const std::string& text)
    {
        add(text.size());
        m_bytes.append(text);
    }
    void add(const corvane::Annotations& annotations)
    {
        add(annotations.entries().size());
        for (const auto& [key, value] : annotations.entries()) {
            add(key);
            add(value);
        }
    }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

/// The values an atom's archive writes before its 2D position: those a drawing keeps as it
/// moves and renumbers its atoms.
ArchivedFieldsKey fieldsBeforeEnding(const corvane::Atom& atom)
{
    ArchivedFieldsKey key;
    key.add(static_cast<const corvane::Annotations&>(atom));
    key.add(int(atom.elementType()));
    key.add(atom.massNumber());
    key.add(atom.name());
    key.add(atom.formalCharge());
    return key;
}

/// The values a bond's archive writes before its id.
ArchivedFieldsKey fieldsBeforeEnding(const corvane::Bond& bond)
{
    ArchivedFieldsKey key;
    key.add(static_cast<const corvane::Annotations&>(bond));
    key.add(int(bond.type()));
    key.add(bond.wedge());
    key.add(bond.inRing().value);
    return key;
}

std::string archivedFields(const corvane::Atom& atom)
{
    ArchivedFieldsKey key = fieldsBeforeEnding(atom);
    key.add(atom.position().x());
    key.add(atom.position().y());
    key.add(atom.position3D().x());
    key.add(atom.position3D().y());
    key.add(atom.position3D().z());
    key.add(int(atom.cipLabel()));
    key.add(atom.id());
    key.add(int(atom.stereoGroup().kind));
    key.add(atom.stereoGroup().number);
    return key.take();
}

std::string archivedFields(const corvane::Bond& bond)
{
    ArchivedFieldsKey key = fieldsBeforeEnding(bond);
    key.add(bond.id());
    key.add(int(bond.doubleBondStereo()));
    return key.take();
}

template <class T> bool loadFromArchive(const std::string& text, T& object, std::string* error);

/// A read places an atom at its record's centre and clears its 3D position; a query atom keeps
/// the position its archive holds.
void clearPlace(corvane::Atom& atom)
{
    atom.setPosition(corvane::XYCoordinate());
    atom.setPosition3D(corvane::XYZCoordinate());
}
void clearPlace(QueryAtom& queryAtom)
{
    queryAtom.setPosition(corvane::XYCoordinate());
}

std::string fieldsKey(const corvane::Atom& atom)
{
    return archivedFields(atom);
}

/// The text a query atom's archive holds for a position.
QString archivedQueryAtomPositionText(const corvane::XYCoordinate& position)
{
    return QString::fromStdString(archivedFloatText(position.x()) + ' ' +
                                  archivedFloatText(position.y()));
}

/// Where a query atom's position lies in a text of it: where the position's text occurs once,
/// between delimiters. No length when it does not (a text may hold it elsewhere too).
struct PlaceInText
{
    qsizetype at = 0;
    qsizetype length = 0;
};

PlaceInText placeInText(const QString& text, const corvane::XYCoordinate& position)
{
    const QString written = archivedQueryAtomPositionText(position);
    const qsizetype at = text.indexOf(written);
    const qsizetype end = at + written.size();
    if (at > 0 && end < text.size() && text.at(at - 1).isSpace() && text.at(end).isSpace() &&
        text.indexOf(written, at + 1) < 0)
        return {at, written.size()};
    return {};
}

/// What a query atom's text holds but for where it lies: the text with no position in place of
/// its own.
std::string textButPlace(const QString& text, const PlaceInText& place)
{
    return (text.left(place.at) + archivedQueryAtomPositionText(corvane::XYCoordinate()) +
            text.mid(place.at + place.length))
        .toStdString();
}

/// What the object loaded from the text holds but for where it lies, as a key.
std::string keyButPlace(const QString&, corvane::Atom& atom)
{
    clearPlace(atom);
    return fieldsKey(atom);
}
std::string keyButPlace(const QString& text, QueryAtom& queryAtom)
{
    if (const PlaceInText place = placeInText(text, queryAtom.position()); place.length > 0)
        return textButPlace(text, place);
    clearPlace(queryAtom);
    return serialisedText(queryAtom).toStdString();
}

/// What archive texts hold besides their positions, as keys, by text: a key follows from the
/// text alone. Bounded: once full, it starts over.
template <class T> QHash<QString, std::string>& keysWithoutPlace()
{
    thread_local QHash<QString, std::string> keys;
    return keys;
}

template <class T> void keepKeyWithoutPlace(const QString& text, std::string key)
{
    constexpr qsizetype capacity = 1 << 14;
    QHash<QString, std::string>& keys = keysWithoutPlace<T>();
    if (keys.size() >= capacity)
        keys.clear();
    keys.insert(text, std::move(key));
}

/// The key of a text, from the object it loads into when the text is new here; empty for a text
/// that does not load.
template <class T> std::string keyWithoutPlace(const QString& text)
{
    const QHash<QString, std::string>& keys = keysWithoutPlace<T>();
    if (const auto found = keys.constFind(text); found != keys.cend())
        return *found;
    T object{};
    std::string key;
    if (loadFromArchive(text.toStdString(), object, nullptr))
        key = keyButPlace(text, object);
    keepKeyWithoutPlace<T>(text, key);
    return key;
}

template <class T> bool sameButPlace(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const std::string key = keyWithoutPlace<T>(a);
    return !key.empty() && key == keyWithoutPlace<T>(b);
}

/// The end of an atom's archive text from its 2D position on, the newline after it aside: a
/// flag, the position's text when it has one, the 3D position's text, the CIP label, the id and
/// the stereo group.
QString archivedEnding(const corvane::Atom& atom)
{
    const auto text = [](const std::string& value) {
        return ' ' + std::to_string(value.size()) + ' ' + value;
    };
    std::string ending = atom.position().isStorable()
                             ? " 1" + text(corvane::archivedPositionText(atom.position()))
                             : std::string(" 0");
    ending += text(corvane::archivedPosition3DText(atom.position3D()));
    ending += ' ' + std::to_string(int(atom.cipLabel())) + ' ' + std::to_string(atom.id()) + ' ' +
              std::to_string(int(atom.stereoGroup().kind)) + ' ' +
              std::to_string(int(atom.stereoGroup().number));
    return QString::fromStdString(ending);
}

/// The end of a bond's archive text from its id on, the newline after it aside.
QString archivedEnding(const corvane::Bond& bond)
{
    return QString::fromStdString(' ' + std::to_string(bond.id()) + ' ' +
                                  std::to_string(int(bond.doubleBondStereo())));
}

/// The white space a text ends with.
qsizetype trailingSpace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.size() - end;
}

/// A text written for some values of an ending, with that ending.
struct TextOfAnEnding
{
    QString text;
    QString ending;
};

/// Texts of atoms or bonds by the values written before their endings. A drawing moves its
/// atoms (a drag, a turn, a clean) and renumbers them (ids follow the order of the items, so an
/// item added or removed early gives every later object a new one): the text of such an object
/// is the one written before with its own ending. Bounded: once full, it starts over.
template <class T> std::unordered_map<std::string, TextOfAnEnding>& textsByFieldsBeforeEnding()
{
    thread_local std::unordered_map<std::string, TextOfAnEnding> texts;
    return texts;
}

/// The text of an object that differs from one written before only in its ending, or a null
/// text.
template <class T> QString textWithOwnEnding(const T& value, const std::string& keyBeforeEnding)
{
    const std::unordered_map<std::string, TextOfAnEnding>& texts = textsByFieldsBeforeEnding<T>();
    const auto found = texts.find(keyBeforeEnding);
    if (found == texts.end())
        return {};
    const TextOfAnEnding& kept = found->second;
    const qsizetype trailing = trailingSpace(kept.text);
    return kept.text.left(kept.text.size() - trailing - kept.ending.size()) +
           archivedEnding(value) + kept.text.right(trailing);
}

/// Keeps the text for objects of other endings when it ends as the archive writes the ending.
template <class T>
void keepTextForOtherEndings(const T& value, const QString& text, std::string keyBeforeEnding)
{
    constexpr std::size_t capacity = 1 << 14;
    QString ending = archivedEnding(value);
    if (!text.chopped(trailingSpace(text)).endsWith(ending))
        return;
    std::unordered_map<std::string, TextOfAnEnding>& texts = textsByFieldsBeforeEnding<T>();
    if (texts.size() >= capacity)
        texts.clear();
    texts.insert_or_assign(std::move(keyBeforeEnding), TextOfAnEnding{text, std::move(ending)});
}

/// The texts of atoms and bonds written before, by every value their archives hold: a scene
/// writes the same few thousand again at each step, and mostly unchanged. Bounded: once full,
/// it starts over.
template <class T> QString textByFields(const T& value)
{
    constexpr std::size_t capacity = 1 << 14;
    thread_local std::unordered_map<std::string, QString> texts;
    std::string key = archivedFields(value);
    if (const auto found = texts.find(key); found != texts.end())
        return found->second;
    if (texts.size() >= capacity)
        texts.clear();
    std::string keyBeforeEnding = fieldsBeforeEnding(value).take();
    QString text = textWithOwnEnding(value, keyBeforeEnding);
    if (text.isNull()) {
        text = serialisedText(value);
        keepTextForOtherEndings(value, text, std::move(keyBeforeEnding));
    }
    texts.emplace(std::move(key), text);
    // What an atom's text holds but for where it lies is known here without reading it back.
    if constexpr (std::is_same_v<T, corvane::Atom>) {
        corvane::Atom placeless = value;
        clearPlace(placeless);
        keepKeyWithoutPlace<corvane::Atom>(text, fieldsKey(placeless));
    }
    return text;
}

/// The same, first by object: the values an object held when its text was last asked for,
/// compared field by field, spare making the key of an object that has not changed since.
template <class T> QString rememberedText(const T& value)
{
    struct Kept
    {
        T values;
        QString text;
    };
    constexpr std::size_t capacity = 1 << 14;
    thread_local std::unordered_map<const T*, Kept> byObject;
    if (const auto found = byObject.find(&value);
        found != byObject.end() && sameArchivedValues(found->second.values, value))
        return found->second.text;
    if (byObject.size() >= capacity)
        byObject.clear();
    QString text = textByFields(value);
    byObject.insert_or_assign(&value, Kept{value, text});
    return text;
}

/// The last text written for a query atom or bond, with what says it still holds: its edit
/// stamp and, for a query atom, what the stamp does not follow (the label, which its reference
/// can change, and the annotations).
struct StampedText : QueryTextSource
{
    QString text;
    /// For a query atom: its stamp but for the position, and where the position's text lies in
    /// the text (no length when the text is not known to hold it once).
    std::uint64_t stampButPosition = 0;
    qsizetype positionAt = 0;
    qsizetype positionLength = 0;
};

template <class T> bool stillHolds(const StampedText& kept, const T& value)
{
    return writesSameText(kept, value);
}

/// Notes where the query atom's position lies in its kept text, and what the text holds but for
/// it: known here, it is not read back to tell which texts differ only in where they lie.
void keepPlaceInText(StampedText& kept, const QueryAtom& queryAtom)
{
    kept.stampButPosition = queryAtom.editStampButPosition();
    const PlaceInText place = placeInText(kept.text, queryAtom.position());
    kept.positionAt = place.at;
    kept.positionLength = place.length;
    if (place.length > 0)
        keepKeyWithoutPlace<QueryAtom>(kept.text, textButPlace(kept.text, place));
}
void keepPlaceInText(StampedText&, const QueryBond&) {}

/// The kept text with the query atom's own position written into it, when the query atom has
/// changed only in its position since; else a null text.
QString textWithOwnPosition(StampedText& kept, const QueryAtom& queryAtom)
{
    if (kept.positionLength == 0 || kept.stampButPosition != queryAtom.editStampButPosition() ||
        kept.label != queryAtom.label() || kept.entries != queryAtom.entries())
        return {};
    const QString position = archivedQueryAtomPositionText(queryAtom.position());
    kept.text = kept.text.left(kept.positionAt) + position +
                kept.text.mid(kept.positionAt + kept.positionLength);
    kept.positionLength = position.size();
    kept.stamp = queryAtom.editStamp();
    keepKeyWithoutPlace<QueryAtom>(kept.text,
                                   textButPlace(kept.text, {kept.positionAt, kept.positionLength}));
    return kept.text;
}
QString textWithOwnPosition(StampedText&, const QueryBond&)
{
    return {};
}

/// The texts of query atoms and bonds by object: a scene writes the same objects again at each
/// step, mostly unchanged, and their stamps tell which changed. A stamp is never drawn twice, so
/// an object made where a freed one lay does not take its text. Bounded: once full, it starts
/// over.
template <class T> std::unordered_map<const T*, StampedText>& stampedTexts()
{
    thread_local std::unordered_map<const T*, StampedText> texts;
    return texts;
}

/// The entry for the object's text, kept for its stamp as it is now.
template <class T> StampedText& stampedEntry(const T& value)
{
    constexpr std::size_t capacity = 1 << 14;
    std::unordered_map<const T*, StampedText>& texts = stampedTexts<T>();
    if (texts.size() >= capacity)
        texts.clear();
    StampedText& kept = texts[&value];
    static_cast<QueryTextSource&>(kept) = queryTextSource(value);
    return kept;
}

template <class T> QString stampedText(const T& value)
{
    std::unordered_map<const T*, StampedText>& texts = stampedTexts<T>();
    if (const auto found = texts.find(&value); found != texts.end()) {
        if (stillHolds(found->second, value))
            return found->second.text;
        if (QString text = textWithOwnPosition(found->second, value); !text.isNull())
            return text;
    }
    // The stamp is read before the text is written: a change made meanwhile is not missed.
    StampedText& kept = stampedEntry(value);
    kept.text = serialisedText(value);
    keepPlaceInText(kept, value);
    return kept.text;
}

template <class T> QString archiveTextOf(const T& value)
{
    ++archiveTextCount;
    if constexpr (std::is_same_v<T, corvane::Atom> || std::is_same_v<T, corvane::Bond>)
        return rememberedText(value);
    else if constexpr (std::is_same_v<T, QueryAtom> || std::is_same_v<T, QueryBond>)
        return stampedText(value);
    else
        return serialisedText(value);
}

/// Loads into a fresh object and assigns it only when the whole text loaded.
template <class T> bool loadFromArchive(const std::string& text, T& object, std::string* error)
{
    try {
        corvane::CheckedTextArchive archive(text);
        T loaded{};
        archive >> loaded;
        object = loaded;
        return true;
    } catch (const std::exception& exception) {
        if (error)
            *error = exception.what();
    } catch (...) {
        if (error)
            *error = "unknown error";
    }
    return false;
}

/// A kept model object takes the values its archive leaves out as a loaded one has them.
template <class T> void resetUnarchivedValues(T&) {}

void resetUnarchivedValues(corvane::Atom& atom)
{
    atom.setPartialCharge(corvane::Atom().partialCharge());
}

template <class T>
bool loadRecordObject(const QString& text, boost::shared_ptr<T>& object, const char* what,
                      QString* error,
                      QHash<QString, std::vector<boost::shared_ptr<T>>>* known = nullptr)
{
    if (known && !text.isEmpty()) {
        const auto found = known->find(text);
        if (found != known->end() && !found->empty()) {
            object = found->back();
            found->pop_back();
            resetUnarchivedValues(*object);
            return true;
        }
    }
    object = boost::make_shared<T>();
    if (text.isEmpty())
        return true;
    std::string reason;
    if (loadFromArchive(text.toStdString(), *object, &reason))
        return true;
    if (error)
        *error = QStringLiteral("the %1 archive is refused: %2")
                     .arg(QLatin1String(what), QString::fromStdString(reason));
    return false;
}

/// Each object once under the text it writes now (`textOf` of its index). A load takes the last
/// of equal texts first: they are listed backwards, so that records of equal texts take the
/// objects in their order.
template <class T, class TextOf>
void addKnownObjects(const std::vector<boost::shared_ptr<T>>& objects,
                     QHash<QString, std::vector<boost::shared_ptr<T>>>& known, TextOf textOf)
{
    QSet<const T*> seen;
    for (std::size_t i = objects.size(); i-- > 0;)
        if (const boost::shared_ptr<T>& object = objects[i];
            object && !seen.contains(object.get())) {
            seen.insert(object.get());
            known[textOf(i, *object)].push_back(object);
        }
}

template <class T> QString writtenText(std::size_t, const T& object)
{
    return archiveTextOf(object);
}

} // namespace

bool decodeSceneSnapshot(QDataStream& stream, SceneSnapshotRecords& records, QString* error)
{
    records = SceneSnapshotRecords();
    if (!stream.device()) {
        if (error)
            *error = QStringLiteral("the snapshot stream has no device");
        return false;
    }
    if (stream.device()->isSequential()) {
        // The encoded values are captured by seeking back: read the rest into a buffer first.
        QDataStream buffered(stream.device()->readAll());
        buffered.setVersion(stream.version());
        return decodeSceneSnapshot(buffered, records, error);
    }
    SnapshotDecoder decoder(stream);
    if (decoder.decode(records))
        return true;
    if (error)
        *error = decoder.error();
    return false;
}

bool checkSettingsBlock(QDataStream& stream, QString* error)
{
    if (!stream.device()) {
        if (error)
            *error = QStringLiteral("the settings stream has no device");
        return false;
    }
    SnapshotDecoder decoder(stream);
    if (decoder.checkSettings())
        return true;
    if (error)
        *error = decoder.error();
    return false;
}

bool decodeSceneSnapshot(const QByteArray& bytes, SceneSnapshotRecords& records, QString* error)
{
    QDataStream stream(bytes);
    return decodeSceneSnapshot(stream, records, error);
}

void encodeSceneSnapshot(QDataStream& stream, const SceneSnapshotRecords& records)
{
    const auto writeEncoded = [&stream](const QByteArray& bytes) {
        stream.writeRawData(bytes.constData(), int(bytes.size()));
    };
    stream << qint32(records.atoms.size());
    for (const SnapshotAtomRecord& atom : records.atoms) {
        stream << atom.hasAtom;
        if (atom.hasAtom)
            stream << atom.atomArchive;
        stream << atom.hasQueryAtom;
        if (atom.hasQueryAtom)
            stream << atom.queryAtomArchive;
        stream << atom.centre << atom.selected << atom.visible << atom.enabled << atom.itemFlags
               << atom.toolFlag;
        writeEncoded(atom.font);
    }
    stream << qint32(records.bonds.size());
    for (const SnapshotBondRecord& bond : records.bonds) {
        stream << bond.firstAtom << bond.secondAtom << bond.bondArchive << bond.hasQueryBond;
        if (bond.hasQueryBond)
            stream << bond.queryBondArchive;
        writeEncoded(bond.annotations);
        stream << bond.enabled << bond.toolFlag << bond.style;
    }
    stream << qint32(records.linkers.size());
    for (const SnapshotLinkerRecord& linker : records.linkers)
        stream << linker.label << linker.firstAtom << linker.secondAtom << linker.conditionArchive;
    writeEncoded(records.settings);
    stream << records.position;
    const bool anyCyclicity =
        std::any_of(records.linkers.begin(), records.linkers.end(),
                    [](const SnapshotLinkerRecord& linker) { return linker.cyclicity != 0; });
    if (anyCyclicity) {
        stream << qint32(records.linkers.size());
        for (const SnapshotLinkerRecord& linker : records.linkers)
            stream << linker.cyclicity;
    }
}

QByteArray encodedSceneSnapshot(const SceneSnapshotRecords& records)
{
    QByteArray bytes;
    // Room for the whole stream at once: growing it record by record copies it again and again.
    bytes.reserve(encodedSizeEstimate(records));
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    encodeSceneSnapshot(stream, records);
    return bytes;
}

qsizetype encodedSizeEstimate(const SceneSnapshotRecords& records)
{
    // A text is written as UTF-16 behind its length; each record's other values fit in 64 bytes.
    const auto text = [](const QString& value) {
        return 4 + 2 * value.size();
    };
    qsizetype size = 64 + records.settings.size();
    for (const SnapshotAtomRecord& atom : records.atoms)
        size += 64 + text(atom.atomArchive) + text(atom.queryAtomArchive) + atom.font.size();
    for (const SnapshotBondRecord& bond : records.bonds)
        size += 64 + text(bond.bondArchive) + text(bond.queryBondArchive) + bond.annotations.size();
    for (const SnapshotLinkerRecord& linker : records.linkers)
        size += 64 + text(linker.label) + text(linker.conditionArchive);
    return size;
}

bool loadSnapshotModels(const SceneSnapshotRecords& records, SnapshotModels& models, QString* error,
                        KnownSnapshotModels* known, const SnapshotModelSelection* only)
{
    const auto wanted = [](const std::vector<bool>* list, qsizetype index) {
        return !list || list->empty() || (std::size_t(index) < list->size() && (*list)[index]);
    };
    models = SnapshotModels();
    for (qsizetype i = 0; i < records.atoms.size(); ++i) {
        const SnapshotAtomRecord& record = records.atoms[i];
        if (!wanted(only ? &only->atoms : nullptr, i)) {
            boost::shared_ptr<QueryAtom> queryAtom;
            if (record.hasQueryAtom && std::size_t(i) < only->queryAtoms.size() &&
                only->queryAtoms[std::size_t(i)] &&
                !loadRecordObject(record.queryAtomArchive, queryAtom, "query atom", error))
                return false;
            models.atoms.emplace_back();
            models.queryAtoms.push_back(queryAtom);
            continue;
        }
        corvane::AtomPtr atom;
        if (!loadRecordObject(record.hasAtom ? record.atomArchive : QString(), atom, "atom", error,
                              known ? &known->atoms : nullptr))
            return false;
        boost::shared_ptr<QueryAtom> queryAtom;
        if (record.hasQueryAtom &&
            !loadRecordObject(record.queryAtomArchive, queryAtom, "query atom", error,
                              known ? &known->queryAtoms : nullptr))
            return false;
        models.atoms.push_back(atom);
        models.queryAtoms.push_back(queryAtom);
    }
    for (qsizetype i = 0; i < records.bonds.size(); ++i) {
        const SnapshotBondRecord& record = records.bonds[i];
        if (!wanted(only ? &only->bonds : nullptr, i)) {
            models.bonds.emplace_back();
            models.queryBonds.emplace_back();
            continue;
        }
        corvane::BondPtr bond;
        if (!loadRecordObject(record.bondArchive, bond, "bond", error,
                              known ? &known->bonds : nullptr))
            return false;
        boost::shared_ptr<QueryBond> queryBond;
        if (record.hasQueryBond &&
            !loadRecordObject(record.queryBondArchive, queryBond, "query bond", error,
                              known ? &known->queryBonds : nullptr))
            return false;
        models.bonds.push_back(bond);
        models.queryBonds.push_back(queryBond);
    }
    for (const SnapshotLinkerRecord& record : records.linkers) {
        boost::shared_ptr<Conditions::Condition<int>> condition;
        std::string reason;
        if (!record.conditionArchive.isEmpty() &&
            !conditionFromArchive(record.conditionArchive.toStdString(), condition, &reason)) {
            if (error)
                *error = QStringLiteral("the linker condition archive is refused: %1")
                             .arg(QString::fromStdString(reason));
            return false;
        }
        models.conditions.push_back(condition);
    }
    return true;
}

bool sameSnapshotPoint(const QPointF& a, const QPointF& b)
{
    return std::bit_cast<std::uint64_t>(a.x()) == std::bit_cast<std::uint64_t>(b.x()) &&
           std::bit_cast<std::uint64_t>(a.y()) == std::bit_cast<std::uint64_t>(b.y());
}

bool sameAtomRecord(const SnapshotAtomRecord& a, const SnapshotAtomRecord& b)
{
    return a.hasAtom == b.hasAtom && a.hasQueryAtom == b.hasQueryAtom &&
           sameSnapshotPoint(a.centre, b.centre) && a.selected == b.selected &&
           a.visible == b.visible && a.enabled == b.enabled && a.itemFlags == b.itemFlags &&
           a.toolFlag == b.toolFlag && a.font == b.font &&
           (!a.hasAtom || a.atomArchive == b.atomArchive) &&
           (!a.hasQueryAtom || a.queryAtomArchive == b.queryAtomArchive);
}

bool sameBondRecord(const SnapshotBondRecord& a, const SnapshotBondRecord& b)
{
    return a.firstAtom == b.firstAtom && a.secondAtom == b.secondAtom &&
           a.hasQueryBond == b.hasQueryBond && a.enabled == b.enabled && a.toolFlag == b.toolFlag &&
           a.style == b.style && a.annotations == b.annotations && a.bondArchive == b.bondArchive &&
           (!a.hasQueryBond || a.queryBondArchive == b.queryBondArchive);
}

bool sameAtomArchiveButPosition(const QString& a, const QString& b)
{
    return sameButPlace<corvane::Atom>(a, b);
}

bool sameQueryAtomArchiveButPosition(const QString& a, const QString& b)
{
    return sameButPlace<QueryAtom>(a, b);
}

bool sameAtomRecordButPlace(const SnapshotAtomRecord& a, const SnapshotAtomRecord& b)
{
    return a.hasAtom == b.hasAtom && a.hasQueryAtom == b.hasQueryAtom && a.selected == b.selected &&
           a.visible == b.visible && a.enabled == b.enabled && a.itemFlags == b.itemFlags &&
           a.toolFlag == b.toolFlag && a.font == b.font &&
           (!a.hasQueryAtom ||
            sameQueryAtomArchiveButPosition(a.queryAtomArchive, b.queryAtomArchive)) &&
           (!a.hasAtom || sameAtomArchiveButPosition(a.atomArchive, b.atomArchive));
}

KnownSnapshotModels knownSnapshotModels(const SnapshotModels& current)
{
    KnownSnapshotModels known;
    addKnownObjects(current.atoms, known.atoms, writtenText<corvane::Atom>);
    addKnownObjects(current.queryAtoms, known.queryAtoms, writtenText<QueryAtom>);
    addKnownObjects(current.bonds, known.bonds, writtenText<corvane::Bond>);
    addKnownObjects(current.queryBonds, known.queryBonds, writtenText<QueryBond>);
    return known;
}

KnownSnapshotModels knownSnapshotModels(const SnapshotModels& current,
                                        const SceneSnapshotRecords& texts)
{
    // An object beyond the records, or of a record that carries no text of it, writes its own.
    const auto recorded = [](const auto& records, auto text) {
        return [&records, text](std::size_t i, const auto& object) {
            if (i < std::size_t(records.size())) {
                if (const QString* written = text(records[qsizetype(i)]))
                    return *written;
            }
            return archiveTextOf(object);
        };
    };
    KnownSnapshotModels known;
    addKnownObjects(current.atoms, known.atoms,
                    recorded(texts.atoms, [](const SnapshotAtomRecord& r) {
                        return r.hasAtom ? &r.atomArchive : nullptr;
                    }));
    addKnownObjects(current.queryAtoms, known.queryAtoms,
                    recorded(texts.atoms, [](const SnapshotAtomRecord& r) {
                        return r.hasQueryAtom ? &r.queryAtomArchive : nullptr;
                    }));
    addKnownObjects(
        current.bonds, known.bonds,
        recorded(texts.bonds, [](const SnapshotBondRecord& r) { return &r.bondArchive; }));
    addKnownObjects(current.queryBonds, known.queryBonds,
                    recorded(texts.bonds, [](const SnapshotBondRecord& r) {
                        return r.hasQueryBond ? &r.queryBondArchive : nullptr;
                    }));
    return known;
}

std::uint64_t archiveTextsWritten()
{
    return archiveTextCount;
}

std::uint64_t archiveTextsSerialised()
{
    return archiveTextSerialisedCount;
}

QString atomArchiveText(const corvane::Atom& atom)
{
    return archiveTextOf(atom);
}

QString bondArchiveText(const corvane::Bond& bond)
{
    return archiveTextOf(bond);
}

QString queryAtomArchiveText(const QueryAtom& queryAtom)
{
    return archiveTextOf(queryAtom);
}

QString queryBondArchiveText(const QueryBond& queryBond)
{
    return archiveTextOf(queryBond);
}

namespace {

/// Keeps the text for the object unless a text kept for it still holds.
template <class T> void keepStampedText(const T& value, const QString& text)
{
    const std::unordered_map<const T*, StampedText>& texts = stampedTexts<T>();
    if (const auto found = texts.find(&value);
        found != texts.end() && stillHolds(found->second, value))
        return;
    StampedText& kept = stampedEntry(value);
    kept.text = text;
    keepPlaceInText(kept, value);
}

} // namespace

void keepQueryAtomArchiveText(const QueryAtom& queryAtom, const QString& text)
{
    keepStampedText(queryAtom, text);
}

void keepQueryBondArchiveText(const QueryBond& queryBond, const QString& text)
{
    keepStampedText(queryBond, text);
}

QString conditionArchiveText(const boost::shared_ptr<Conditions::Condition<int>>& condition)
{
    return archiveTextOf(condition);
}

bool atomFromArchive(const std::string& text, corvane::Atom& atom, std::string* error)
{
    return loadFromArchive(text, atom, error);
}

bool bondFromArchive(const std::string& text, corvane::Bond& bond, std::string* error)
{
    return loadFromArchive(text, bond, error);
}

bool queryAtomFromArchive(const std::string& text, QueryAtom& queryAtom, std::string* error)
{
    return loadFromArchive(text, queryAtom, error);
}

bool queryBondFromArchive(const std::string& text, QueryBond& queryBond, std::string* error)
{
    return loadFromArchive(text, queryBond, error);
}

bool conditionFromArchive(const std::string& text,
                          boost::shared_ptr<Conditions::Condition<int>>& condition,
                          std::string* error)
{
    return loadFromArchive(text, condition, error);
}
