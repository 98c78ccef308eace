/*
 * Checks what scaffold attachment sites and the linker, fragment and R-group components hold in
 * memory and after a trip through Boost text archives. The round-trip tests build objects, turn
 * them into text with saveText, read that back with loadText and compare; the version tests read
 * stored fixture texts instead. Besides equal values they check pointer identity: an atom held
 * from two places has to come back as one atom. Each loadText call has its own archive, so
 * identity is compared within one loaded list.
 */
#include "query/RGroupScaffold.h"
#include "../ArchiveText.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "query/AtomConstraints.h"

#include <gtest/gtest.h>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ComponentPtr = boost::shared_ptr<RGroupScaffoldQueryComponent>;
using ComponentList = std::vector<ComponentPtr>;

// A file that cannot be opened is reported but does not stop the function. The caller then gets an
// empty text, and the archive constructor in loadText throws because it finds no header.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(VARNEX_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using varnextest::saveText;

// T needs a default constructor, since the archive fills an existing object. A bad header already
// throws while the archive is constructed, before any object is read.
template <class T> T loadText(const std::string& text)
{
    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    T object{};
    archive >> object;
    return object;
}

// Each call makes a new atom, so two atoms at equal coordinates still differ as pointers. The
// identity checks below depend on that.
QueryAtomPtr carbonAt(float x, float y)
{
    auto atom = boost::make_shared<QueryAtom>(static_cast<corvane::ElementType>(6));
    atom->setPosition({x, y});
    return atom;
}

} // namespace

TEST(RGroupScaffold, SitesAreNumberedInOrder)
{
    auto core = boost::make_shared<corvane::Molecule>();
    RGroupScaffold scaffold(core);
    auto fragment = boost::make_shared<corvane::MolecularFragment>(core);
    for (const char* label : {"R1", "R2", "R3"})
        scaffold.addAttachmentSite(label, fragment);
    // This site is given no fragment, yet the loop below demands one of every site.
    scaffold.addAttachmentSite("R4", nullptr);

    ASSERT_EQ(scaffold.sites.size(), 4u);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const auto& site = scaffold.sites[static_cast<std::size_t>(index)];
        // Numbers count from zero while labels are kept as passed: the site at index 2 has number
        // 2 and label "R3".
        EXPECT_EQ(site.id.number, index);
        EXPECT_EQ(site.id.labelText, "R" + std::to_string(index + 1));
        EXPECT_EQ(site.code, 4);
        ASSERT_TRUE(site.fragment);
    }
    EXPECT_EQ(scaffold.sites[0].fragment, fragment);
    EXPECT_NE(scaffold.sites[3].fragment, fragment); // an empty pointer gets a new fragment
}

TEST(RGroupScaffold, DefaultSiteRoundTrips)
{
    // The first site stays as constructed and the second is filled in. Reading the second one
    // correctly also shows that the first, with its empty label, took up exactly its own part of
    // the text.
    ScaffoldAttachmentSiteList sites(1);
    sites.emplace_back();
    sites.back().id = {7, "R7"};
    sites.back().code = 4;

    const auto loaded = loadText<ScaffoldAttachmentSiteList>(saveText(sites));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].id.number, -1);
    EXPECT_EQ(loaded[0].id.labelText, "");
    EXPECT_EQ(loaded[0].code, 0);
    ASSERT_TRUE(loaded[0].fragment);
    EXPECT_EQ(loaded[0].fragment->atomCount(), 0u);
    EXPECT_EQ(loaded[1].id.number, 7);
    EXPECT_EQ(loaded[1].id.labelText, "R7");
    EXPECT_EQ(loaded[1].code, 4);
}

TEST(ScaffoldComponents, SharedQueryAtomsStaySharedThroughAnArchive)
{
    const QueryAtomPtr shared = carbonAt(1, 2);

    // The shared atom is the first atom of one linker and the second of the other, so identity
    // must survive across list items and across members. The second linker has no label and no
    // length condition, which covers empty values.
    ScaffoldLinkerList linkers(2);
    linkers[0].labelText = "L1";
    linkers[0].firstAtom = shared;
    linkers[0].secondAtom = carbonAt(3, 4);
    linkers[0].lengthCondition = Conditions::makeEqualTo(3);
    linkers[1].firstAtom = carbonAt(5, 6);
    linkers[1].secondAtom = shared;
    const auto loadedLinkers = loadText<ScaffoldLinkerList>(saveText(linkers));
    ASSERT_EQ(loadedLinkers.size(), 2u);
    EXPECT_EQ(loadedLinkers[0].label(), "L1");
    ASSERT_TRUE(loadedLinkers[0].firstAtom);
    EXPECT_EQ(loadedLinkers[0].firstAtom, loadedLinkers[1].secondAtom);
    // Guards against a load that would turn all atoms into one, which the check above would not
    // notice.
    EXPECT_NE(loadedLinkers[0].firstAtom, loadedLinkers[0].secondAtom);
    EXPECT_EQ(loadedLinkers[0].firstAtom->position(), corvane::XYCoordinate(1, 2));
    ASSERT_TRUE(loadedLinkers[0].lengthCondition);
    EXPECT_EQ(loadedLinkers[0].lengthCondition->toString(), "=3");
    EXPECT_FALSE(loadedLinkers[1].lengthCondition);

    // Through base pointers, under the export keys, across component kinds.
    auto fragment = boost::make_shared<ScaffoldFragment>();
    fragment->id = 1;
    fragment->fragment.name = "core";
    fragment->fragment.atoms = {shared, carbonAt(0, 0)};
    fragment->fragment.bonds = {boost::make_shared<QueryBond>(corvane::Bond::Single)};
    auto group = boost::make_shared<ScaffoldRGroup>();
    group->id = 2;
    group->labelText = "R1";
    group->firstAtom = shared;
    // Saved through base pointers, the text must name each concrete class, or the loader could not
    // tell which one to create.
    const ComponentList components = {fragment, group};
    const std::string text = saveText(components);
    EXPECT_NE(text.find("ScaffoldFragment"), std::string::npos);
    EXPECT_NE(text.find("ScaffoldRGroup"), std::string::npos);

    const auto loaded = loadText<ComponentList>(text);
    ASSERT_EQ(loaded.size(), 2u);
    // A cast gives null when the loader created another class, hence the two assertions before any
    // member is read.
    const auto loadedFragment = boost::dynamic_pointer_cast<ScaffoldFragment>(loaded[0]);
    const auto loadedGroup = boost::dynamic_pointer_cast<ScaffoldRGroup>(loaded[1]);
    ASSERT_TRUE(loadedFragment);
    ASSERT_TRUE(loadedGroup);
    EXPECT_EQ(loadedFragment->id, 1);
    EXPECT_EQ(loadedFragment->label(), "core");
    ASSERT_EQ(loadedFragment->fragment.atoms.size(), 2u);
    EXPECT_EQ(loadedFragment->fragment.bonds.size(), 1u);
    EXPECT_EQ(loadedFragment->fragment.atoms[0], loadedGroup->firstAtom);
    EXPECT_EQ(loadedGroup->id, 2);
    EXPECT_EQ(loadedGroup->label(), "R1");
    EXPECT_FALSE(loadedGroup->secondAtom);
}

TEST(ScaffoldRGroup, OlderVersionsRebuildTheSecondAtom)
{
    // Each fixture holds a list of one ScaffoldRGroup, id 5, label "R2", first atom carbon at
    // (0, 0).
    const struct
    {
        const char* file;
        int origin;
    } cases[] = {
        {"scaffold_rgroup_v1.txt", ScaffoldRGroup::NotStored},
        {"scaffold_rgroup_v2.txt", ScaffoldRGroup::FromStoredPosition},
        {"scaffold_rgroup_v3.txt", ScaffoldRGroup::StoredAtom},
    };
    // The first version leaves the second atom null. The other two give one at (1.5, -2), and
    // secondAtomOrigin tells how it was obtained.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto groups = loadText<ScaffoldRGroupList>(fixture(c.file));
        ASSERT_EQ(groups.size(), 1u);
        const ScaffoldRGroup& group = groups.front();
        EXPECT_EQ(group.id, 5);
        EXPECT_EQ(group.labelText, "R2");
        ASSERT_TRUE(group.firstAtom);
        EXPECT_TRUE(group.firstAtom->isSingleElement(static_cast<corvane::ElementType>(6)));
        EXPECT_EQ(group.secondAtomOrigin, c.origin);
        // Without a second atom there is no position to compare, and the rewriting step below
        // expects an atom, so it is skipped too.
        if (c.origin == ScaffoldRGroup::NotStored) {
            EXPECT_FALSE(group.secondAtom);
            continue;
        }
        ASSERT_TRUE(group.secondAtom);
        EXPECT_EQ(group.secondAtom->position(), corvane::XYCoordinate(1.5f, -2));
        // An atom rebuilt from a position takes the group's label and has no constraints. A stored
        // atom brings its own, so nothing is expected of them here.
        if (c.origin == ScaffoldRGroup::FromStoredPosition) {
            EXPECT_EQ(group.secondAtom->label(), "R2");
            EXPECT_EQ(group.secondAtom->constraintCount(), 0u);
        }

        // Written again, every group is of the newest version with a stored second atom.
        const auto again = loadText<ScaffoldRGroupList>(saveText(groups));
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again.front().secondAtomOrigin, ScaffoldRGroup::StoredAtom);
        ASSERT_TRUE(again.front().secondAtom);
        EXPECT_EQ(again.front().secondAtom->position(), corvane::XYCoordinate(1.5f, -2));
    }
}

TEST(ScaffoldRGroup, NewerVersionIsRefused)
{
    // The exception is caught by hand because its code matters: a damaged or empty text also
    // throws an archive_exception, but with another code.
    try {
        loadText<ScaffoldRGroupList>(fixture("scaffold_rgroup_v4_refused.txt"));
        FAIL() << "a newer class version was read";
    } catch (const boost::archive::archive_exception& error) {
        EXPECT_EQ(error.code, boost::archive::archive_exception::unsupported_class_version);
    }
}

TEST(ScaffoldFragment, LabelIsACopyOfTheName)
{
    ScaffoldFragment fragment;
    fragment.fragment.name = "ring";
    // Taken before the rename, so this string must keep "ring" while a new call gives "chain".
    const std::string label = fragment.label();
    fragment.fragment.name = "chain";
    EXPECT_EQ(label, "ring");
    EXPECT_EQ(fragment.label(), "chain");

    // A copy shares the query atoms.
    fragment.fragment.atoms.push_back(carbonAt(0, 0));
    const ScaffoldFragment copy = fragment;
    EXPECT_EQ(copy.fragment.atoms.front(), fragment.fragment.atoms.front());
}
