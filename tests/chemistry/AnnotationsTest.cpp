/*
 * Checks the key and value texts that an atom carries as annotations, and the helpers that store
 * typed values in them. Plain values are kept as given and in insertion order. Numbers, flags and
 * typed objects are stored as complete Boost text archives inside the string, so the tests compare
 * those texts and decode them again. The reaction map id helpers sit on top of this and have their
 * own rules for empty, missing and unreadable text.
 */
#include "chemistry/Annotations.h"
#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/Atom.h"
#include "chemistry/TypedAnnotation.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sstream>

using namespace corvane;

namespace {

std::vector<std::string> keysOf(const Annotations& annotations)
{
    std::vector<std::string> keys;
    for (const auto& entry : annotations.entries())
        keys.push_back(entry.first);
    return keys;
}

} // namespace

TEST(AnnotationsTest, SetValueKeepsPositionAndRemoveKeepsOrder)
{
    Atom atom;
    atom.setValue("a", "1");
    atom.setValue("b", "2");
    atom.setValue("c", "3");
    // Setting an existing key replaces its value in place, so "a" stays first instead of moving
    // behind "c".
    atom.setValue("a", "changed");
    EXPECT_EQ(keysOf(atom), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(atom.value("a"), "changed");

    atom.remove("a");
    EXPECT_EQ(keysOf(atom), (std::vector<std::string>{"b", "c"}));
    atom.remove("missing");
    EXPECT_EQ(keysOf(atom), (std::vector<std::string>{"b", "c"}));

    const Atom copy(atom);
    EXPECT_EQ(copy.entries(), atom.entries());
}

// Since value() returns an empty text in both cases, the map id helpers treat an empty value as no
// map id.
TEST(AnnotationsTest, EmptyValueAndMissingKeyLookAlike)
{
    Atom atom;
    atom.setValue(reactionMapIdKey, "");
    EXPECT_EQ(atom.value(reactionMapIdKey), "");
    EXPECT_EQ(atom.value("missing"), "");
    EXPECT_FALSE(hasReactionMapId(atom));
    EXPECT_FALSE(reactionMapId(atom).isPresent());
    atom.remove(reactionMapIdKey);
    EXPECT_FALSE(hasReactionMapId(atom));
}

TEST(AnnotationsTest, ArchivedValuesAreCompleteArchiveTexts)
{
    Atom atom;
    setReactionMapId(atom, 12);
    const std::string text = atom.value(reactionMapIdKey);
    // Boost writes a string as its length and then its characters, and "serialization::archive"
    // has 22. Searching backwards from position 0 makes this a prefix test.
    EXPECT_EQ(text.rfind("22 serialization::archive ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), " 12");
    EXPECT_EQ(text, unsignedArchiveText(12));

    const OptionalUnsigned mapId = reactionMapId(atom);
    ASSERT_TRUE(mapId.isPresent());
    EXPECT_EQ(reactionMapIdValue(mapId), 12u);

    atom.setFlag("Reaction");
    EXPECT_EQ(atom.value("Reaction"), boolArchiveText(true));
    EXPECT_EQ(atom.value("Reaction").back(), '1');
    atom.setArchivedInt("CTabIndex", -4);
    EXPECT_EQ(atom.value("CTabIndex"), intArchiveText(-4));
    EXPECT_EQ(atom.value("CTabIndex").substr(atom.value("CTabIndex").size() - 3), " -4");
}

// Presence depends on the text not being empty, not on whether it decodes. A bare "12" lacks the
// archive header, so it reads as present with value 0.
TEST(AnnotationsTest, UndecodableMapIdIsPresentAsZero)
{
    Atom atom;
    atom.setValue(reactionMapIdKey, "12");
    EXPECT_TRUE(hasReactionMapId(atom));
    const OptionalUnsigned mapId = reactionMapId(atom);
    EXPECT_TRUE(mapId.isPresent());
    EXPECT_EQ(mapId.value, 0u);

    // A failed decode must leave the output alone, which 77 would reveal. The texts are empty,
    // without a header, without a number, with a wrong signature and with a letter for the number.
    unsigned int value = 77;
    for (const char* text : {"", "12", "22 serialization::archive 18", "22 other::archive 18 5",
                             "22 serialization::archive 18 x"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decodeArchivedUnsigned(text, value));
        EXPECT_EQ(value, 77u);
    }
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so a detour through int would
    // show here.
    EXPECT_TRUE(decodeArchivedUnsigned(unsignedArchiveText(4000000000u), value));
    EXPECT_EQ(value, 4000000000u);
}

TEST(AnnotationsTest, OptionalMapIdSetsOrClears)
{
    Atom atom;
    setOptionalReactionMapId(atom, OptionalUnsigned(5, true));
    EXPECT_EQ(reactionMapId(atom).value, 5u);
    setOptionalReactionMapId(atom, OptionalUnsigned());
    EXPECT_FALSE(hasReactionMapId(atom));
    setReactionMapId(atom, 3);
    clearReactionMapId(atom);
    EXPECT_TRUE(atom.entries().empty());
    EXPECT_THROW(reactionMapIdValue(OptionalUnsigned()), std::exception);
}

TEST(AnnotationsTest, SetArchivedStoresThePolymorphicPointerArchive)
{
    Atom atom;
    atom.setArchived("LinkIDS",
                     boost::make_shared<Annotation<std::vector<int>>>(std::vector<int>{3, 4}));
    const std::string text = atom.value("LinkIDS");
    EXPECT_NE(text.find("VectorIntAnnotation"), std::string::npos) << text;

    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    // Loading through the base pointer makes the archive itself choose the concrete type, which
    // the cast below then confirms.
    boost::shared_ptr<AnnotationBase> loaded;
    archive >> loaded;
    const auto typed = boost::dynamic_pointer_cast<Annotation<std::vector<int>>>(loaded);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->value, (std::vector<int>{3, 4}));
}
