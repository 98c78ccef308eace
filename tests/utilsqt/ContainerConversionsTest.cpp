/*
 * Checks that string lists survive the way to Qt types and back, and that string maps become
 * variant maps, with UTF-8 on the standard library's side.
 */
#include "utilsqt/ContainerConversions.h"

#include <gtest/gtest.h>

using namespace UtilsQt;

TEST(ContainerConversions, ListsKeepOrderCountAndUtf8)
{
    // The repeated "b", the empty string and the two- and three-byte characters would expose a
    // conversion that sorts, removes duplicates, skips empties or reads Latin-1.
    const std::vector<std::string> strings = {"b",           "", "a", "b", "\xC3\xA9t\xC3\xA9",
                                              "\xE2\x82\xAC"};
    const QStringList list = toQStringList(strings);
    EXPECT_EQ(list, (QStringList{"b", "", "a", "b", QString::fromUtf8("\u00e9t\u00e9"),
                                 QString(QChar(0x20AC))}));
    EXPECT_EQ(toStdStringVector(list), strings);

    EXPECT_TRUE(toQStringList({}).isEmpty());
    EXPECT_TRUE(toStdStringVector({}).empty());
    EXPECT_TRUE(toQVariantMap({}).isEmpty());
}

TEST(ContainerConversions, MapValuesBecomeTextVariants)
{
    const QVariantMap map = toQVariantMap({{"units", "mg"}, {"name", "\xC3\xA9"}, {"empty", ""}});
    ASSERT_EQ(map.size(), 3);
    EXPECT_EQ(map.value("units").typeId(), QMetaType::QString);
    EXPECT_EQ(map.value("units").toString(), "mg");
    EXPECT_EQ(map.value("name").toString(), QString(QChar(0xE9)));
    EXPECT_TRUE(map.contains("empty"));
    // The type is checked because an invalid variant would also give an empty string.
    EXPECT_EQ(map.value("empty").typeId(), QMetaType::QString);

    // Two invalid byte sequences both read as U+FFFD: the later key in byte order wins.
    const QVariantMap clash = toQVariantMap({{"\xFE", "first"}, {"\xFF", "second"}});
    ASSERT_EQ(clash.size(), 1);
    EXPECT_EQ(clash.first().toString(), "second");
}
