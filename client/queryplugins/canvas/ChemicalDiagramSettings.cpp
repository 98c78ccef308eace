/*
 * Builds the default look of a diagram and moves it through a versioned binary block in a
 * QDataStream. The writer emits the fields in one fixed order, and the reader takes them in that
 * order, skipping extra fields that older versions carry. Reading passes over the bytes twice: the
 * block is first checked and the device put back, then the same bytes are decoded into a copy. The
 * caller's object is replaced only after every read has succeeded.
 */
#include "canvas/ChemicalDiagramSettings.h"

#include "canvas/snapshot/SceneSnapshotRecords.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QPalette>

ChemicalDiagramSettings::ChemicalDiagramSettings()
{
    // Starting from m_flags of 0, these calls leave 0x1 | 0x8 = 0x9.
    setFlag(ShowChiralHydrogens, true);
    setFlag(ShowHeteroHydrogens, false);
    setFlag(ShowStereo, true);

    m_labelFont.setWeight(QFont::Bold);
    m_labelFont.setPixelSize(18);
    m_labelFont.setStyleStrategy(QFont::PreferAntialias);
    m_smallFont.setPixelSize(16);
    m_smallFont.setStyleStrategy(QFont::PreferAntialias);

    m_selectionColour = QColor(100, 100, 230, 255);
    m_selectionColour = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

bool ChemicalDiagramSettings::setFlag(std::uint32_t bits, bool on)
{
    const bool wasSet = (m_flags & bits) != 0;
    // With several bits, one that is already set counts for all: from 0x9, setFlag(0x5, true)
    // finds 0x1 set and leaves 0x4 clear.
    if (wasSet != on)
        m_flags = on ? (m_flags | bits) : (m_flags & ~bits);
    return wasSet;
}

QDataStream& writeChemicalDiagramSettings(QDataStream& stream,
                                          const ChemicalDiagramSettings& settings)
{
    // This order is the format. Adding, removing or moving a field needs a new streamVersion and a
    // matching branch in the reader.
    stream << ChemicalDiagramSettings::streamVersion << static_cast<qint32>(settings.m_flags)
           << settings.m_selectionColour << settings.m_labelFont << settings.m_smallFont
           << settings.m_lineWidth << settings.m_margin << settings.m_bondLength
           << settings.m_opaqueBackground << settings.glowColours.low << settings.glowColours.middle
           << settings.glowColours.high << settings.m_haloLabels;
    return stream;
}

namespace {

/// Runs the snapshot decoder's checks over the block ahead and puts the device back where it was.
bool blockAheadIsSound(QDataStream& stream, QString* error)
{
    QIODevice* device = stream.device();
    if (!device) {
        if (error)
            *error = QStringLiteral("the settings stream has no device");
        return false;
    }
    const bool sequential = device->isSequential();
    // Device transactions do not nest, so rolling back here would undo the caller's own
    // transaction.
    if (sequential && device->isTransactionStarted()) {
        if (error)
            *error = QStringLiteral("the settings stream is inside a read transaction");
        return false;
    }
    const qint64 start = sequential ? 0 : device->pos();
    // A sequential device cannot seek. The transaction buffers what the check reads, and the
    // rollback hands it back for the real read.
    if (sequential)
        device->startTransaction();
    const bool sound = checkSettingsBlock(stream, error);
    if (sequential)
        device->rollbackTransaction();
    else if (!device->seek(start)) {
        if (error)
            *error = QStringLiteral("the settings stream cannot seek");
        return false;
    }
    // The check may leave the stream in a failed state. The caller tested for Ok before calling,
    // so resetting hides no earlier failure.
    stream.resetStatus();
    return sound;
}

} // namespace

QDataStream& readChemicalDiagramSettings(QDataStream& stream, ChemicalDiagramSettings& settings,
                                         QString* error)
{
    const auto refuse = [&stream, error](const QString& why) -> QDataStream& {
        if (error)
            *error = QStringLiteral("display settings refused: %1").arg(why);
        // An earlier failure such as ReadPastEnd is kept; a refusal on a stream still Ok must set
        // one, or the caller would see success.
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    };
    if (stream.status() != QDataStream::Ok)
        return refuse(QStringLiteral("the stream has already failed"));
    QString reason;
    if (!blockAheadIsSound(stream, &reason))
        return refuse(reason);

    // Read into a copy, so that a stream that fails part way changes nothing.
    ChemicalDiagramSettings read = settings;
    const auto failed = [&stream] {
        return stream.status() != QDataStream::Ok;
    };
    qint32 version = 0;
    qint32 flags = 0;
    stream >> version >> flags;
    if (failed())
        return refuse(QStringLiteral("the stream ends in the version"));
    read.m_flags = static_cast<std::uint32_t>(flags);
    // Blocks before version 3 hold one more colour here, read only to move the stream past it.
    if (version < 3) {
        QColor dropped;
        stream >> dropped;
    }
    stream >> read.m_selectionColour;
    if (failed())
        return refuse(QStringLiteral("the stream ends in the selection colour"));
    stream >> read.m_labelFont;
    if (failed())
        return refuse(QStringLiteral("the stream ends in the label font"));
    // Blocks before version 4 hold two more fonts here. A version 2 block thus drops a colour and
    // two fonts, a version 3 block only the fonts.
    if (version < 4) {
        QFont dropped;
        stream >> dropped >> dropped;
        if (failed())
            return refuse(QStringLiteral("the stream ends in the older fonts"));
    }
    stream >> read.m_smallFont;
    if (failed())
        return refuse(QStringLiteral("the stream ends in the small font"));
    stream >> read.m_lineWidth >> read.m_margin >> read.m_bondLength >> read.m_opaqueBackground;
    if (failed())
        return refuse(QStringLiteral("the stream ends in the sizes"));
    stream >> read.glowColours.low >> read.glowColours.middle >> read.glowColours.high;
    if (failed())
        return refuse(QStringLiteral("the stream ends in the glow colours"));
    stream >> read.m_haloLabels;
    if (failed())
        return refuse(QStringLiteral("the stream ends in the halo switch"));
    // The element colours came along in the copy, so they keep the caller's values.
    settings = read;
    return stream;
}
