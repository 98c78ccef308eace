#include "canvas/snapshot/SceneSnapshotRecords.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

QByteArray fixtureBytes(const char* name)
{
    QFile file(QStringLiteral(VARNEX_SNAPSHOT_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray encoded(const SceneSnapshotRecords& records)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    encodeSceneSnapshot(stream, records);
    return bytes;
}

/// The eight bytes of a stored double set to 7f ff ff ff ff ff ff ff, a NaN.
constexpr double patchedNaN = std::bit_cast<double>(std::uint64_t(0x7fffffffffffffff));
constexpr double infinity = std::numeric_limits<double>::infinity();

/// The big-endian double at `offset` replaced by `value`.
QByteArray withDoubleAt(QByteArray bytes, qsizetype offset, double value)
{
    QByteArray field;
    QDataStream(&field, QIODevice::WriteOnly) << value;
    return bytes.replace(offset, 8, field);
}

/// Offset of the point size in a font's encoding: behind the family and style-name texts.
qsizetype fontPointSizeOffset(const QByteArray& font)
{
    QDataStream stream(font);
    qsizetype offset = 0;
    for (int text = 0; text < 2; ++text) {
        quint32 length = 0;
        stream >> length;
        offset += 4;
        if (length != 0xffffffffu) {
            stream.skipRawData(int(length));
            offset += length;
        }
    }
    return offset;
}

// A settings block of version 4 ends with the three sizes, the opaque switch, three colours of
// 11 bytes and the halo switch.
constexpr qsizetype bondLengthFromEnd = 1 + 3 * 11 + 1 + 8;

} // namespace

TEST(SnapshotRecords, NanAndInfinitiesAreRefusedWhereverTheSnapshotStoresANumber)
{
    const QByteArray good = fixtureBytes("ethanol.snapshot");
    SceneSnapshotRecords fixture;
    ASSERT_TRUE(decodeSceneSnapshot(good, fixture));
    ASSERT_FALSE(fixture.atoms.isEmpty());
    const auto edited = [&fixture](const std::function<void(SceneSnapshotRecords&)>& edit) {
        SceneSnapshotRecords records = fixture;
        edit(records);
        return encoded(records);
    };
    const qsizetype settingsSize = fixture.settings.size();
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"a NaN atom centre (the pasted reproducer)",
         edited([](auto& r) { r.atoms[1].centre.setX(patchedNaN); }),
         "the atom centre is not a finite number"},
        {"an infinite atom centre", edited([](auto& r) { r.atoms[0].centre.setY(-infinity); }),
         "the atom centre is not a finite number"},
        {"a NaN molecule position", edited([](auto& r) { r.position.setY(patchedNaN); }),
         "the position is not a finite number"},
        {"an infinite bond length in the settings", edited([&](auto& r) {
             r.settings = withDoubleAt(r.settings, settingsSize - bondLengthFromEnd, infinity);
         }),
         "the settings bond length is not a finite number"},
        {"a NaN line width in the settings", edited([&](auto& r) {
             r.settings =
                 withDoubleAt(r.settings, settingsSize - bondLengthFromEnd - 16, patchedNaN);
         }),
         "the settings line width is not a finite number"},
        {"a NaN point size in an atom's font", edited([](auto& r) {
             r.atoms[0].font =
                 withDoubleAt(r.atoms[0].font, fontPointSizeOffset(r.atoms[0].font), patchedNaN);
         }),
         "the font point size is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneSnapshotRecords records;
        QString error;
        EXPECT_FALSE(decodeSceneSnapshot(c.bytes, records, &error));
        EXPECT_EQ(error.toStdString(), c.error);
    }
    // The edits themselves are sound: the same edits with finite numbers decode.
    SceneSnapshotRecords records;
    EXPECT_TRUE(decodeSceneSnapshot(
        edited([&](auto& r) {
            r.atoms[1].centre.setX(1e6);
            r.settings = withDoubleAt(r.settings, settingsSize - bondLengthFromEnd, 50.0);
            r.atoms[0].font =
                withDoubleAt(r.atoms[0].font, fontPointSizeOffset(r.atoms[0].font), 12.0);
        }),
        records));
}

TEST(SnapshotRecords, ASettingsStreamWithANonFiniteSizeIsRefused)
{
    SceneSnapshotRecords fixture;
    ASSERT_TRUE(decodeSceneSnapshot(fixtureBytes("ethanol.snapshot"), fixture));
    const qsizetype size = fixture.settings.size();
    const struct
    {
        const char* name;
        qsizetype offset;
        double value;
        bool sound;
    } cases[] = {
        {"as written", size - bondLengthFromEnd, 34.0, true},
        {"NaN margin", size - bondLengthFromEnd - 8, patchedNaN, false},
        {"infinite bond length", size - bondLengthFromEnd, -infinity, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray block = withDoubleAt(fixture.settings, c.offset, c.value);
        QDataStream stream(block);
        QString error;
        EXPECT_EQ(checkSettingsBlock(stream, &error), c.sound) << error.toStdString();
    }
}
