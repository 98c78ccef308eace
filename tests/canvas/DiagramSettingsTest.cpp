/*
 * Checks the default drawing settings, the switching of flag bits, and the binary block in which
 * the settings are stored. Blocks come from the real writer or are put together by hand, then go
 * through the reader, which must consume them to the last byte. Hand-built blocks cover other
 * version numbers, and patched or shortened ones cover damage. A failed read must set the stream
 * status, give an error text and leave the target as it was. The byte offsets used for patching
 * depend on the field order of the current block, so a change of format has to be followed here.
 */
#include "CanvasTestSupport.h"

#include "canvas/ChemicalDiagramSettings.h"

#include <QBuffer>
#include <QDataStream>

#include <gtest/gtest.h>

namespace {

TEST(DiagramSettingsTest, DefaultsAndFlagSwitching)
{
    ChemicalDiagramSettings settings;
    // Bits 0x1 and 0x8 are on by default; the table below starts from this value.
    EXPECT_EQ(settings.flags(), 0x9u);
    EXPECT_EQ(settings.lineWidth(), 2.0);
    EXPECT_EQ(settings.margin(), 0.0);
    EXPECT_EQ(settings.bondLength(), 34.0);
    EXPECT_TRUE(settings.opaqueBackground());
    EXPECT_FALSE(settings.haloLabels());
    EXPECT_EQ(settings.labelFont().weight(), QFont::Bold);
    EXPECT_EQ(settings.labelFont().pixelSize(), 18);
    EXPECT_EQ(settings.smallFont().pixelSize(), 16);
    EXPECT_EQ(settings.glowColours.low, QColor(Qt::blue));

    // The answer tells whether any of the given bits was on before the call. Switching on does
    // nothing if one of them already was: 0x3 on 0x9 stays 0x9 and does not become 0xB. Switching
    // off clears whichever bits are set, so 0x3 takes 0x9 to 0x8.
    struct Case
    {
        std::uint32_t bits;
        bool on;
        bool answer;
        std::uint32_t after;
    } cases[] = {{0x8, true, true, 0x9},   {0x2, true, false, 0xB}, {0x8, false, true, 0x1},
                 {0x6, false, false, 0x9}, {0x3, true, true, 0x9},  {0x3, false, true, 0x8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " on " << c.on);
        ChemicalDiagramSettings fresh;
        EXPECT_EQ(fresh.setFlag(c.bits, c.on), c.answer);
        EXPECT_EQ(fresh.flags(), c.after);
    }
}

TEST(DiagramSettingsTest, CopyIsIndependentAndStreamRoundTripKeepsColourMap)
{
    ChemicalDiagramSettings source;
    source.setFlag(CrossEitherDoubleBonds, true);
    source.setLineWidth(3.5);
    source.setBondLength(50.0);
    source.setOpaqueBackground(false);
    QFont font = source.labelFont();
    font.setPixelSize(22);
    source.setLabelFont(font);
    source.glowColours = GlowGradientColours(Qt::cyan, Qt::yellow, Qt::magenta);
    ChemicalDiagramSettings copy = source;
    // Changed only after the copy was made; a copy sharing its data with the source would now show
    // 9.0.
    source.setLineWidth(9.0);
    EXPECT_EQ(copy.lineWidth(), 3.5);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        writeChemicalDiagramSettings(out, copy);
    }
    ChemicalDiagramSettings target;
    // Element colours are not part of the block, so this green must still be there after the read.
    target.elementColours.setColour(6, Qt::green);
    QDataStream in(bytes);
    readChemicalDiagramSettings(in, target);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // Nothing may be left over, or whatever follows the block in a longer stream would be read
    // from the wrong place.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(target.flags(), copy.flags());
    EXPECT_EQ(target.lineWidth(), 3.5);
    EXPECT_EQ(target.bondLength(), 50.0);
    EXPECT_FALSE(target.opaqueBackground());
    EXPECT_EQ(target.labelFont().pixelSize(), 22);
    EXPECT_EQ(target.glowColours.middle, QColor(Qt::yellow));
    EXPECT_EQ(target.elementColours.colourOf(6), QColor(Qt::green));
}

/// A block of the given version written field by field, as older writers did.
QByteArray handBuiltBlock(qint32 version)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    QFont label;
    label.setPixelSize(20);
    QFont small;
    small.setPixelSize(11);
    out << version << qint32(0x13);
    // Versions 1 and 2 hold one more colour ahead of the selection colour. The reader has to drop
    // it, or dark red would end up as the selection colour.
    if (version < 3)
        out << QColor(Qt::darkRed);
    out << QColor(1, 2, 3) << label;
    // Versions 1 to 3 hold two further fonts between the label font and the small font. Their
    // point sizes of 30 and 31 make a mix-up with the 11 pixel small font show.
    if (version < 4)
        out << QFont(QStringLiteral("Dropped"), 30) << QFont(QStringLiteral("Dropped"), 31);
    // The order is small font, line width, margin, bond length, opaque background, the low, middle
    // and high glow colours, and the halo switch.
    out << small << 1.5 << 4.0 << 40.0 << false << QColor(Qt::red) << QColor(Qt::green)
        << QColor(Qt::blue) << true;
    return bytes;
}

TEST(DiagramSettingsTest, OlderAndNewerBlocksDecode)
{
    for (const qint32 version : {1, 2, 3, 4, 7}) {
        SCOPED_TRACE(version);
        // A version above 4 gets the layout of version 4 and only a higher number, so the test
        // expects version 7 to be read like version 4.
        QByteArray bytes = handBuiltBlock(version > 4 ? 4 : version);
        if (version > 4) {
            // Writing to an existing byte array starts at offset 0 and does not truncate it, so
            // only the four version bytes are replaced.
            QDataStream patch(&bytes, QIODevice::WriteOnly);
            patch << version;
        }
        ChemicalDiagramSettings settings;
        QDataStream in(bytes);
        readChemicalDiagramSettings(in, settings);
        EXPECT_EQ(in.status(), QDataStream::Ok);
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(settings.flags(), 0x13u);
        EXPECT_EQ(settings.selectionColour(), QColor(1, 2, 3));
        EXPECT_EQ(settings.labelFont().pixelSize(), 20);
        EXPECT_EQ(settings.smallFont().pixelSize(), 11);
        EXPECT_EQ(settings.lineWidth(), 1.5);
        EXPECT_EQ(settings.margin(), 4.0);
        EXPECT_EQ(settings.bondLength(), 40.0);
        EXPECT_FALSE(settings.opaqueBackground());
        EXPECT_EQ(settings.glowColours.high, QColor(Qt::blue));
        EXPECT_TRUE(settings.haloLabels());
    }
}

// The bytes stand in for a comparison of the settings; element colours are not covered, as the
// block does not hold them.
QByteArray written(const ChemicalDiagramSettings& settings)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeChemicalDiagramSettings(out, settings);
    return bytes;
}

// Overwrites as many bytes as the replacement has, so the length and the later offsets stay valid.
// The array is taken by value, which keeps the caller's block intact for the next case.
QByteArray withBytesAt(QByteArray bytes, qsizetype at, const QByteArray& replacement)
{
    return bytes.replace(at, replacement.size(), replacement);
}

TEST(DiagramSettingsTest, DamagedStreamsLeaveTheSettingsAsTheyWereAndSaySo)
{
    const ChemicalDiagramSettings defaults;
    const QFont label = defaults.labelFont();
    const QByteArray labelBytes = canvastest::fontBytes(label);
    const QByteArray withoutFamilies = canvastest::fontBytesWithoutFamilies(label);
    // Shows that the hand-assembled block equals the written one; otherwise the offsets below
    // would point into the wrong fields.
    ASSERT_EQ(canvastest::settingsBlockWithLabelFont(labelBytes), written(defaults));
    // The label font starts after the version, the flags and the selection colour.
    constexpr qsizetype labelAt = 4 + 4 + 11;
    // Without families the font ends in its four-byte family count, so the count starts four bytes
    // before that end.
    const qsizetype familyCountAt = labelAt + withoutFamilies.size() - 4;

    const QByteArray good = written(defaults);
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // Offset 8 is the first byte of the selection colour, after version and flags. Counted from
    // the end, the bond length starts 1 + 33 + 1 + 8 = 43 bytes back and the line width, two
    // doubles earlier, 59 bytes back.
    std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"a label font without a family", canvastest::settingsBlockWithLabelFont(withoutFamilies)},
        {"a family count far beyond the data",
         withBytesAt(good, familyCountAt, QByteArray::fromHex("7fffffff"))},
        {"a family text longer than the data",
         withBytesAt(good, labelAt, QByteArray::fromHex("7ffffffe"))},
        {"a family text of an odd length",
         withBytesAt(good, labelAt, QByteArray::fromHex("00000003"))},
        {"a colour of no known spec", withBytesAt(good, 8, QByteArray::fromHex("7f"))},
        // The sizes stand before the opaque switch, three colours of 11 bytes and the halo.
        {"a NaN bond length",
         withBytesAt(good, good.size() - 1 - 33 - 1 - 8, QByteArray::fromHex("7fffffffffffffff"))},
        {"an infinite line width",
         withBytesAt(good, good.size() - 1 - 33 - 1 - 24, QByteArray::fromHex("7ff0000000000000"))},
    };
    // Cuts the block at every third length from 0 up, always short of the full size, so the ends
    // fall both between fields and inside them.
    for (qsizetype length = 0; length < good.size(); length += 3)
        cases.push_back({"a short block", good.left(length)});

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.bytes.size() << " bytes");
        ChemicalDiagramSettings target;
        // Values other than the defaults, so that a reader that resets the target or fills it
        // halfway is noticed.
        target.setLineWidth(7.0);
        target.setFlag(CrossEitherDoubleBonds, true);
        const QByteArray before = written(target);
        QDataStream in(c.bytes);
        QString error;
        readChemicalDiagramSettings(in, target, &error);
        EXPECT_NE(in.status(), QDataStream::Ok);
        EXPECT_FALSE(error.isEmpty());
        // Written again as the next undo step writes it: unchanged, and writable.
        EXPECT_EQ(written(target), before);
    }

    // A stream that failed before the block is not read from.
    QDataStream failed(good);
    // The data itself is complete, so only the status set beforehand can stop the read. Had the
    // block been read, the width would be 2.0.
    failed.setStatus(QDataStream::ReadPastEnd);
    ChemicalDiagramSettings target;
    target.setLineWidth(7.0);
    readChemicalDiagramSettings(failed, target);
    EXPECT_EQ(target.lineWidth(), 7.0);
}

} // namespace
