/*
 * Checks that atoms and bonds survive being archived, that older layouts still load and that
 * damaged or newer ones fail with an exception. Small templates save an object to a string and
 * load it back, and most tests go through them with shared pointers, as text or binary. Fixture
 * files supply the older layouts, with a table giving the fields each must produce. The last tests
 * alter valid texts and watch how loading ends. Archives must be destroyed before their output is
 * read, and a text has to be loaded through the kind of pointer it was saved from.
 */
#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Elements.h"
#include "chemistry/TypedAnnotation.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>

using namespace corvane;

// Raising a class version stops the build here. The fixtures depend on these numbers: the refused
// ones carry atom version 11 and annotations version 3, each one above the current version.
static_assert(boost::serialization::version<Atom>::value == 10);
static_assert(boost::serialization::version<Bond>::value == 3);
static_assert(boost::serialization::version<Annotations>::value == 2);
static_assert(boost::serialization::version<Isotope>::value == 0);
static_assert(boost::serialization::version<XYCoordinate>::value == 0);
static_assert(boost::serialization::version<XYZCoordinate>::value == 0);

namespace {

std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(VARNEX_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The archive lives in an inner scope because its destructor completes the output; calling str()
// earlier could return a text without its end.
template <class OArchive, class T> std::string save(const T& object)
{
    std::ostringstream out;
    {
        OArchive archive(out);
        archive << object;
    }
    return out.str();
}

// T must be default constructible, as the object is made first and then filled. Boost errors pass
// through to the caller, which the failure tests rely on.
template <class IArchive, class T> T load(const std::string& text)
{
    std::istringstream in(text);
    IArchive archive(in);
    T object;
    archive >> object;
    return object;
}

template <class T> std::string saveText(const boost::shared_ptr<T>& object)
{
    return save<boost::archive::text_oarchive>(object);
}

// T has to be the pointer type used for saving: texts written through the base pointer are read as
// Annotations, not as Atom.
template <class T> boost::shared_ptr<T> loadText(const std::string& text)
{
    return load<boost::archive::text_iarchive, boost::shared_ptr<T>>(text);
}

boost::shared_ptr<AnnotationBase> typedValue(const std::string& text)
{
    return load<boost::archive::text_iarchive, boost::shared_ptr<AnnotationBase>>(text);
}

// Decodes the archive text held in an annotation's value. A value of another type is recorded as a
// failure and gives T{}, so the calling test keeps running.
template <class T> T typedValueOf(const Annotations& annotations, const std::string& key)
{
    const auto typed =
        boost::dynamic_pointer_cast<Annotation<T>>(typedValue(annotations.value(key)));
    EXPECT_TRUE(typed) << key << " does not hold the expected type";
    return typed ? typed->value : T{};
}

std::vector<std::string> keysOf(const Annotations& annotations)
{
    std::vector<std::string> keys;
    for (const auto& entry : annotations.entries())
        keys.push_back(entry.first);
    return keys;
}

// Gives the archived fields distinct values so that a lost or swapped field shows up. The name and
// one annotation contain spaces, which a text archive could mistake for separators, and one
// annotation is empty but must still keep its entry.
AtomPtr fullAtom()
{
    auto atom = boost::make_shared<Atom>(static_cast<ElementType>(7));
    atom->setIsotope({static_cast<ElementType>(7), 15});
    atom->setName("N 7");
    atom->setFormalCharge(-2);
    atom->setPosition({1.5f, -2.25f});
    atom->setPosition3D({0.5f, 1, -3});
    atom->setCipLabel(CipS);
    atom->setId(65535); // the widest id a record holds
    atom->setStereoGroup({3, 200});
    // Set only to show that it is lost: expectArchivedFields wants 0 after loading.
    atom->setPartialCharge(0.5);
    setReactionMapId(*atom, 12);
    atom->setValue("plain", "text with spaces");
    atom->setValue("empty", "");
    return atom;
}

// Compares what an archive carries. The actual atom must come from a load, since its partial
// charge has to be 0 whatever the expected atom holds.
void expectArchivedFields(const Atom& actual, const Atom& expected)
{
    EXPECT_EQ(actual.isotope(), expected.isotope());
    EXPECT_EQ(actual.name(), expected.name());
    EXPECT_EQ(actual.formalCharge(), expected.formalCharge());
    EXPECT_EQ(actual.position(), expected.position());
    EXPECT_EQ(actual.position3D(), expected.position3D());
    EXPECT_EQ(actual.cipLabel(), expected.cipLabel());
    EXPECT_EQ(actual.id(), expected.id());
    EXPECT_EQ(actual.stereoGroup(), expected.stereoGroup());
    EXPECT_EQ(actual.entries(), expected.entries());
    EXPECT_EQ(actual.partialCharge(), 0.0) << "the partial charge is not archived";
}

/// Boost does not free an object allocated for a pointer whose body throws part way, so loads
/// that are meant to fail leak it; the leak checker ignores what is allocated in this scope.
struct FailedLoadLeaksIgnored
{
#if defined(__SANITIZE_ADDRESS__)
    // Disabling and enabling the leak checker must stay paired, also when an exception leaves the
    // scope, which is why it is done by constructor and destructor.
    FailedLoadLeaksIgnored()
    {
        __lsan_disable();
    }
    ~FailedLoadLeaksIgnored()
    {
        __lsan_enable();
    }
#endif
};

// Separates a version refusal from the other errors that share this exception type, such as a
// damaged stream.
bool isUnsupportedVersion(const boost::archive::archive_exception& error)
{
    return error.code == boost::archive::archive_exception::unsupported_class_version;
}

} // namespace

TEST(AtomArchiveTest, TextAndBinaryRoundTrip)
{
    const AtomPtr atom = fullAtom();
    const std::string text = saveText(atom);
    // The 2D position is written as one string with its length in front: "1.5 -2.25" has 9
    // characters. Both numbers are exact in binary, so the text has no rounding digits.
    EXPECT_NE(text.find(" 9 1.5 -2.25 "), std::string::npos) << text;
    expectArchivedFields(*loadText<Atom>(text), *atom);

    const auto binary = save<boost::archive::binary_oarchive>(atom);
    expectArchivedFields(*load<boost::archive::binary_iarchive, AtomPtr>(binary), *atom);

    // An unset 2D position is written as the defined flag alone.
    const auto plain = boost::make_shared<Atom>(6);
    const AtomPtr back = loadText<Atom>(saveText(plain));
    EXPECT_TRUE(back->position().isUndefined());
    EXPECT_TRUE(back->position3D().isUnset());
}

TEST(AtomArchiveTest, SharedAtomsStaySharedAndMolecularPointersKeepTheirType)
{
    const AtomPtr atom = fullAtom();
    const boost::shared_ptr<Annotations> base = atom;
    std::ostringstream out;
    {
        boost::archive::text_oarchive archive(out);
        // Both pointers go into one archive, so Boost tracks the atom and writes it once. They
        // have to be read back in the same order and with the same pointer types.
        archive << base << atom;
    }
    std::istringstream in(out.str());
    boost::archive::text_iarchive archive(in);
    boost::shared_ptr<Annotations> loadedBase;
    AtomPtr loadedAtom;
    archive >> loadedBase >> loadedAtom;
    EXPECT_STREQ(loadedBase->get_key(), "corvane::Atom");
    // The same address proves that one object was loaded and is shared, not two equal copies.
    EXPECT_EQ(loadedBase.get(), static_cast<Annotations*>(loadedAtom.get()));
}

TEST(BondArchiveTest, RoundTripKeepsAnnotations)
{
    // The ring flag has three states, and each must survive both the text and the binary form.
    for (const boost::logic::tribool ring :
         {boost::logic::tribool(true), boost::logic::tribool(false),
          boost::logic::tribool(boost::logic::indeterminate)}) {
        auto bond = boost::make_shared<Bond>(Bond::AromaticSingle);
        bond->setWedge(Bond::HashedNarrowAtTarget);
        bond->setInRing(ring);
        bond->setId(65535); // the widest id a record holds
        bond->setDoubleBondStereo(StereoZ);
        bond->setFlag("Reaction");
        for (const BondPtr& back :
             {loadText<Bond>(saveText(bond)), load<boost::archive::binary_iarchive, BondPtr>(
                                                  save<boost::archive::binary_oarchive>(bond))}) {
            EXPECT_EQ(back->type(), bond->type());
            EXPECT_EQ(back->wedge(), bond->wedge());
            EXPECT_EQ(back->id(), bond->id());
            EXPECT_EQ(back->doubleBondStereo(), bond->doubleBondStereo());
            EXPECT_EQ(back->entries(), bond->entries());
            // An indeterminate tribool converts to false, so comparing through bool alone would
            // let undetermined pass as not in a ring.
            if (boost::logic::indeterminate(ring))
                EXPECT_TRUE(boost::logic::indeterminate(back->inRing()));
            else
                EXPECT_EQ(bool(back->inRing()), bool(ring));
        }
    }
}

TEST(BondArchiveTest, UnknownRingTextReadsUndetermined)
{
    std::string text = fixture("bond_v0.txt");
    // The ring flag is the last "1 1" in the text, a string of length 1 holding "1". Replacing it
    // with "x" keeps the length valid, so only the meaning is unknown and the bond still loads.
    const std::size_t ring = text.rfind("1 1");
    ASSERT_NE(ring, std::string::npos);
    text.replace(ring, 3, "1 x");
    EXPECT_TRUE(boost::logic::indeterminate(loadText<Bond>(text)->inRing()));
}

TEST(IsotopeArchiveTest, StoredByValue)
{
    const Isotope isotope(Deuterium, 2);
    const auto back =
        load<boost::archive::text_iarchive, Isotope>(save<boost::archive::text_oarchive>(isotope));
    EXPECT_EQ(back, isotope);
    // The header and the number of fields are in order here, so it is the isotope's own content
    // that has to be refused.
    EXPECT_THROW(
        (load<boost::archive::text_iarchive, Isotope>("22 serialization::archive 18 0 1 1002 2")),
        boost::archive::archive_exception);
}

// Fixtures written in the layouts of the older atom versions: element 7 named "N7", charge -1
// at (1.5, -2.25), then per version the CIP label S, a ring record, id 42, the 3D position
// (0.5, 1, 2), mass number 15 and the stereo group &3. Versions 1 to 5 carry annotations of
// version 0 (a map of typed values), versions 6 to 9 of version 1 (a list of typed values).
TEST(AtomArchiveTest, OlderClassVersionsLoad)
{
    struct Case
    {
        int version;
        int massNumber;
        XYCoordinate position;
        XYZCoordinate position3D;
        RSStereoChemistry cip;
        int id;
        StereoGroup group;
        std::vector<std::string> keys;
    };
    const XYCoordinate drawn(1.5f, -2.25f);
    const XYZCoordinate unset3D;
    const XYZCoordinate placed(0.5f, 1, 2);
    const std::vector<std::string> mapKeys = {"a", "b"};
    const std::vector<std::string> listKeys = {"MapID", "LinkIDS", "ReactionMapID"};
    // Fields that a layout lacks come back with the values of the earlier rows: the CIP label
    // arrives with version 2, the id with 4, the 3D position with 7, the mass number with 8 and
    // the stereo group with 9. Versions 3 and 5 give the same results as the rows before them, and
    // version 6 changes only the annotations.
    const Case cases[] = {
        {0, 1000, drawn, unset3D, NoCipLabel, 0, {}, {}},
        {1, 1000, drawn, unset3D, NoCipLabel, 0, {}, mapKeys},
        {2, 1000, drawn, unset3D, CipS, 0, {}, mapKeys},
        {3, 1000, drawn, unset3D, CipS, 0, {}, mapKeys},
        {4, 1000, drawn, unset3D, CipS, 42, {}, mapKeys},
        {5, 1000, drawn, unset3D, CipS, 42, {}, mapKeys},
        {6, 1000, drawn, unset3D, CipS, 42, {}, listKeys},
        {7, 1000, drawn, placed, CipS, 42, {}, listKeys},
        // Written with the unset marker as x.
        {8, 15, XYCoordinate(), placed, CipS, 42, {}, listKeys},
        {9, 15, drawn, placed, CipS, 42, {2, 3}, listKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("atom version " + std::to_string(c.version));
        AtomPtr atom;
        // Stops the test on a failed load, since the checks below would otherwise read through a
        // null pointer.
        ASSERT_NO_THROW(atom =
                            loadText<Atom>(fixture("atom_v" + std::to_string(c.version) + ".txt")));
        EXPECT_EQ(atom->elementType(), 7);
        EXPECT_EQ(atom->massNumber(), c.massNumber);
        EXPECT_EQ(atom->name(), "N7");
        EXPECT_EQ(atom->formalCharge(), -1);
        EXPECT_EQ(atom->position(), c.position);
        EXPECT_EQ(atom->position().isUndefined(), c.position.isUndefined());
        EXPECT_EQ(atom->position3D(), c.position3D);
        EXPECT_EQ(atom->cipLabel(), c.cip);
        EXPECT_EQ(atom->id(), c.id);
        EXPECT_EQ(atom->stereoGroup(), c.group);
        ASSERT_EQ(keysOf(*atom), c.keys);
        // The typed values of the older layouts are turned into archive texts while loading, so
        // they are read here in the same way as values of the current layout.
        if (c.keys == mapKeys) {
            EXPECT_EQ(typedValueOf<unsigned int>(*atom, "a"), 5u);
            EXPECT_TRUE(typedValueOf<bool>(*atom, "b"));
        } else if (c.keys == listKeys) {
            EXPECT_EQ(typedValueOf<int>(*atom, "MapID"), 7);
            EXPECT_EQ(typedValueOf<std::vector<int>>(*atom, "LinkIDS"), (std::vector<int>{1, 2}));
            EXPECT_EQ(typedValueOf<unsigned int>(*atom, "ReactionMapID"), 4u);
        }
        // What loads saves again as the current version and reads back the same.
        expectArchivedFields(*loadText<Atom>(saveText(atom)), *atom);
    }
}

TEST(BondArchiveTest, OlderClassVersionsLoad)
{
    for (int version = 0; version <= 2; ++version) {
        SCOPED_TRACE("bond version " + std::to_string(version));
        const BondPtr bond = loadText<Bond>(fixture("bond_v" + std::to_string(version) + ".txt"));
        EXPECT_EQ(bond->type(), Bond::Double);
        EXPECT_EQ(bond->wedge(), Bond::SolidNarrowAtSource);
        EXPECT_TRUE(bool(bond->inRing()));
        // Annotations arrive with bond version 1 and the id with version 2. Earlier layouts give
        // an empty list and id 0, and none of the three gives a double bond stereo.
        EXPECT_EQ(bond->id(), version >= 2 ? 9 : 0);
        EXPECT_EQ(bond->doubleBondStereo(), NoEZStereo);
        if (version == 0) {
            EXPECT_TRUE(bond->entries().empty());
        } else {
            ASSERT_EQ(keysOf(*bond), std::vector<std::string>{"Reaction"});
            EXPECT_TRUE(typedValueOf<bool>(*bond, "Reaction"));
        }
    }
}

TEST(AtomArchiveTest, NewerClassVersionsAreRefused)
{
    // Without the address sanitizer this type has no constructor or destructor of its own, so the
    // variable would count as unused.
    [[maybe_unused]] const FailedLoadLeaksIgnored leaksIgnored;
    for (const char* name : {"atom_v11_refused.txt", "annotations_v3_refused.txt"}) {
        SCOPED_TRACE(name);
        try {
            loadText<Annotations>(fixture(name));
            // Reached only if the load returns. An exception of another type is not caught here
            // and fails the test by itself.
            ADD_FAILURE() << "loaded";
        } catch (const boost::archive::archive_exception& error) {
            EXPECT_TRUE(isUnsupportedVersion(error)) << error.what();
        }
    }
}

TEST(AtomArchiveTest, MalformedPositionTextFails)
{
    [[maybe_unused]] const FailedLoadLeaksIgnored leaksIgnored;
    std::string text = fixture("atom_v9.txt");
    const std::size_t position = text.find("9 1.5 -2.25");
    ASSERT_NE(position, std::string::npos);
    // Each replacement is 11 characters long, like the text it replaces, so the string length of 9
    // stays right and the rest of the record keeps its place. A failure can then come only from
    // the position text: a trailing letter, a missing y, or a value that is not finite. The second
    // one equals the original and shows that the right spot was found.
    for (const char* replacement : {"9 1.5 -2.2x", "9 1.5 -2.25", "9 1.5      ", "9 nan -2.25",
                                    "9 1.5 -inf ", "9 inf   nan"}) {
        SCOPED_TRACE(replacement);
        std::string changed = text;
        changed.replace(position, 11, replacement);
        if (changed == text)
            EXPECT_NO_THROW(loadText<Atom>(changed));
        else
            EXPECT_THROW(loadText<Atom>(changed), boost::archive::archive_exception);
    }
}

// Every truncation and single-byte corruption of valid archive texts either loads or throws a
// standard exception. Boost 1.74 trusts the class ids and tracking flags of its pointer
// preambles (a digit turned into a neighbouring digit there indexes its class table out of
// bounds), so digits are only turned into non-digits.
TEST(AtomArchiveTest, FuzzedArchiveTextsLoadOrThrow)
{
    [[maybe_unused]] const FailedLoadLeaksIgnored leaksIgnored;
    // Each text is paired with the reader for the pointer type it was saved from, so that a failed
    // load is due to the damage and not to a wrong type.
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> subjects;
    const auto asAtom = [](const std::string& text) {
        loadText<Atom>(text);
    };
    const auto asBond = [](const std::string& text) {
        loadText<Bond>(text);
    };
    const auto asBase = [](const std::string& text) {
        loadText<Annotations>(text);
    };
    for (int version = 0; version <= 9; ++version)
        subjects.emplace_back(fixture("atom_v" + std::to_string(version) + ".txt"), asAtom);
    for (int version = 0; version <= 2; ++version)
        subjects.emplace_back(fixture("bond_v" + std::to_string(version) + ".txt"), asBond);
    subjects.emplace_back(saveText(fullAtom()), asAtom);
    subjects.emplace_back(fixture("annotations_base_atom_v10.txt"), asBase);
    subjects.emplace_back(fixture("annotations_base_bond_v3.txt"), asBase);

    std::size_t loaded = 0;
    const auto attempt = [&loaded](const std::string& text,
                                   const std::function<void(const std::string&)>& read) {
        // Only standard exceptions are accepted. Anything else that is thrown leaves the lambda
        // and fails the test.
        try {
            read(text);
            ++loaded;
        } catch (const std::exception&) {
        }
    };
    for (const auto& [text, read] : subjects) {
        // The last length is the whole text, so every subject is also tried untouched.
        for (std::size_t length = 0; length <= text.size(); ++length)
            attempt(text.substr(0, length), read);
        for (std::size_t at = 0; at < text.size(); ++at) {
            for (const int mask : {0x01, 0x10, 0x80}) {
                // Flipping the lowest bit turns a digit into its neighbour, "4" into "5", which is
                // the case to avoid. The other masks turn "4" into "$" or into a byte above 127,
                // so digits may take those. The cast is needed because isdigit is undefined for
                // negative char values.
                if (mask == 0x01 && std::isdigit(static_cast<unsigned char>(text[at])))
                    continue;
                std::string flipped = text;
                flipped[at] = static_cast<char>(flipped[at] ^ mask);
                attempt(flipped, read);
            }
        }
    }
    // There are 16 subjects and the comparison is strict, so at least 17 loads must succeed and
    // the untouched texts alone are not enough.
    EXPECT_GT(loaded, subjects.size()) << "the untouched texts at least must load";
}
