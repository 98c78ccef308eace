/*
 * Checks the stream form of annotations by writing them to bytes, reading those into another
 * object and comparing keys and booleans. The first test uses the class's own writer; the others
 * build the bytes by hand as a leading 1, a pair count, then a key and a byte array per pair,
 * which lets them cut or empty a value.
 */
#include "canvas/QAnnotations.h"

#include <gtest/gtest.h>

namespace {

QByteArray streamOf(const QAnnotations& annotations)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << annotations;
    return bytes;
}

TEST(QAnnotationsTest, ValuesRoundTripInKeyOrder)
{
    QAnnotations annotations;
    annotations.setValue(QStringLiteral("NoDoubleBondStereoConstraint"), true);
    annotations.setValue(QStringLiteral("MatchUnspecifiedChirality"), false);
    annotations.setValue(QStringLiteral("MatchUnspecifiedChirality"), true);
    annotations.setValue(QStringLiteral("MatchUnspecifiedCisTrans"), true);
    annotations.remove(QStringLiteral("MatchUnspecifiedCisTrans"));

    QAnnotations read;
    QDataStream in(streamOf(annotations));
    in >> read;
    EXPECT_EQ(read.keys(), (QList<QString>{QStringLiteral("MatchUnspecifiedChirality"),
                                           QStringLiteral("NoDoubleBondStereoConstraint")}));
    EXPECT_TRUE(read.boolValue(QStringLiteral("MatchUnspecifiedChirality")));
    EXPECT_FALSE(read.contains(QStringLiteral("MatchUnspecifiedCisTrans")));
    EXPECT_FALSE(read.boolValue(QStringLiteral("Absent")));
}

TEST(QAnnotationsTest, TruncatedStreamKeepsThePairsReadSoFar)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(1) << qint32(3);
        for (const char* key : {"A", "B", "C"}) {
            QByteArray value;
            QDataStream valueStream(&value, QIODevice::WriteOnly);
            valueStream << true;
            out << QString::fromLatin1(key) << value;
        }
    }
    // C's value takes five bytes: a four-byte length and one for the bool. Cutting 4 leaves one
    // length byte, 3 leaves two, and 1 leaves the length without its data. C is dropped each time,
    // while Kept, set beforehand, stays.
    for (const int cut : {4, 3, 1}) {
        SCOPED_TRACE(cut);
        QAnnotations read;
        read.setValue(QStringLiteral("Kept"), true);
        QDataStream in(bytes.left(bytes.size() - cut));
        in >> read;
        EXPECT_EQ(read.keys(), (QList<QString>{QStringLiteral("A"), QStringLiteral("B"),
                                               QStringLiteral("Kept")}));
    }
    // The count announces two billion pairs and none follow, so reading has to end with the data,
    // not with the count.
    QByteArray huge;
    QDataStream out(&huge, QIODevice::WriteOnly);
    out << qint32(1) << qint32(2000000000);
    QAnnotations read;
    QDataStream in(huge);
    in >> read;
    EXPECT_TRUE(read.keys().isEmpty());
}

TEST(QAnnotationsTest, EmptyBytesHoldNoBool)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(1) << qint32(1) << QStringLiteral("MatchUnspecifiedChirality")
            << QByteArray();
    }
    QAnnotations read;
    QDataStream in(bytes);
    in >> read;
    // The key survives although its value holds nothing to read a bool from.
    EXPECT_TRUE(read.contains(QStringLiteral("MatchUnspecifiedChirality")));
    EXPECT_FALSE(read.boolValue(QStringLiteral("MatchUnspecifiedChirality")));
}

} // namespace
