// Display-settings blocks as they arrive inside snapshots and from other streams: read with the
// settings reader, which checks a block before Qt's readers see it. A refused block leaves the
// settings as they were, with a reason; an accepted one is written again, read again and written
// once more to the same bytes, so that every value the reader accepts is one the writer writes.

#include "FuzzCanvasSupport.h"
#include "FuzzCore.h"
#include "FuzzSeeds.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/snapshot/SceneSnapshotRecords.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

using namespace fuzz;

namespace {

QByteArray written(const ChemicalDiagramSettings& settings)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    writeChemicalDiagramSettings(stream, settings);
    return bytes;
}

std::string text(const QByteArray& bytes)
{
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

/// A block of an older version, field by field as older writers wrote it.
std::string olderBlock(qint32 version)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    QFont label(QStringLiteral("Sans"));
    label.setPixelSize(20);
    QFont small;
    small.setFamilies({QStringLiteral("Serif"), QStringLiteral("Sans")});
    out << version << qint32(0x13);
    if (version < 3)
        out << QColor(Qt::darkRed);
    out << QColor(1, 2, 3) << label;
    if (version < 4)
        out << QFont(QStringLiteral("Dropped"), 30) << QFont(QStringLiteral("Dropped"), 31);
    out << small << 1.5 << 4.0 << 40.0 << false << QColor(Qt::red) << QColor(Qt::green)
        << QColor::fromRgbF(0.25f, 1.5f, -0.5f) << true;
    return text(bytes);
}

/// The settings blocks of the snapshot fixtures.
std::vector<std::string> fixtureBlocks()
{
    std::vector<std::string> blocks;
    for (const std::string& snapshot : fixtureSnapshots()) {
        SceneSnapshotRecords records;
        if (decodeSceneSnapshot(QByteArray(snapshot.data(), qsizetype(snapshot.size())), records))
            blocks.push_back(text(records.settings));
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

void readSettings(const std::string& input)
{
    const QByteArray bytes(input.data(), qsizetype(input.size()));
    static const QByteArray defaults = written(ChemicalDiagramSettings());
    ChemicalDiagramSettings settings;
    QDataStream in(bytes);
    QString error;
    readChemicalDiagramSettings(in, settings, &error);
    if (in.status() != QDataStream::Ok) {
        if (error.isEmpty())
            fail("a settings block was refused without a reason");
        if (written(settings) != defaults)
            fail("a refused settings block changed the settings");
        return;
    }
    const QByteArray once = written(settings);
    ChemicalDiagramSettings again;
    QDataStream reread(once);
    readChemicalDiagramSettings(reread, again, &error);
    if (reread.status() != QDataStream::Ok)
        fail("a settings block the reader accepted was written as one it refuses: " +
             error.toStdString());
    if (written(again) != once)
        fail("a settings block does not read back as it was written");
}

} // namespace

int main(int argc, char** argv)
{
    startGuiApplication("fuzz_settings_streams");

    Reader reader;
    reader.name = "settings_streams";
    reader.seeds = fixtureBlocks();
    ChemicalDiagramSettings changed;
    changed.setFlag(CrossEitherDoubleBonds, true);
    changed.setLineWidth(3.5);
    changed.setBondLength(1e300);
    QFont font(QStringLiteral("DejaVu Sans"), 11, QFont::Light, true);
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    changed.setLabelFont(font);
    changed.glowColours = GlowGradientColours(Qt::cyan, QColor::fromHsv(100, 20, 30, 40),
                                              QColor::fromCmyk(1, 2, 3, 4));
    reader.seeds.push_back(text(written(ChemicalDiagramSettings())));
    reader.seeds.push_back(text(written(changed)));
    for (qint32 version : {1, 2, 3, 4, 9})
        reader.seeds.push_back(olderBlock(version));
    reader.dictionary = {std::string("\x00\x00\x00\x00", 4),
                         std::string("\xff\xff\xff\xff", 4),
                         std::string("\x7f\xff\xff\xff", 4),
                         std::string("\x00\x00\x00\x01", 4),
                         std::string("\x80\x00\x00\x00", 4),
                         std::string("\x00\x00\x00\x03", 4),
                         std::string("\x05", 1),
                         std::string("\x7f", 1)};
    reader.read = readSettings;
    return run(argc, argv, reader);
}
