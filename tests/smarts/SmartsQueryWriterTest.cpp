#include "smarts/SmartsReader.h"
#include "smarts/SmartsTraversal.h"
#include "smarts/SmartsWriter.h"

#include "WriterFixtures.h"

#include "query/LinkerConstraints.h"
#include "query/StereoConstraints.h"

#include <gtest/gtest.h>

using namespace fixtures;
using namespace Conditions;

namespace {

/// "C", "N", "O": an organic element with its aliphatic flag.
QueryAtomPtr organic(int element)
{
    return atomOf(combined({{And, fixtures::element({element})}, {And, aliphatic()}}));
}

/// A bond written without symbol (single or aromatic).
QueryBondPtr plain()
{
    return bondOf({{And, bondTypes({1, 5})}});
}

struct QueryBuilder
{
    SubstructureSearchQuery query;

    QueryBuilder& atoms(std::initializer_list<int> elements)
    {
        for (const int e : elements)
            query.addAtom(organic(e));
        return *this;
    }
    QueryBuilder& bond(std::size_t u, std::size_t v, QueryBondPtr b = plain())
    {
        query.addBond(u, v, b);
        return *this;
    }
    QueryBuilder& chain(std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i)
            bond(i, i + 1);
        return *this;
    }
};

std::string write(const SubstructureSearchQuery& query, std::uint32_t flags = 0)
{
    SmartsWriter writer(flags);
    return writer.querySmarts(query);
}

SubstructureConstraintPtr linker(std::size_t a, std::size_t b)
{
    return boost::make_shared<LinkerConstraint>(a, b, makeEqualTo(2));
}

} // namespace

TEST(SmartsQueryWriter, Traversal)
{
    struct Case
    {
        const char* name;
        QueryBuilder builder;
        std::string text;
        std::uint32_t flags = 0;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", QueryBuilder{}, ""});
    cases.push_back({"one atom", std::move(QueryBuilder{}.atoms({6})), "C"});
    cases.push_back({"two fragments", std::move(QueryBuilder{}.atoms({6, 7})), "C.N"});
    // Atom 0 is the middle of the chain: the walk starts at the lower-index end atom 1.
    cases.push_back(
        {"chain", std::move(QueryBuilder{}.atoms({8, 6, 7}).bond(0, 1).bond(0, 2)), "CON"});
    cases.push_back({"chain in input order",
                     std::move(QueryBuilder{}.atoms({8, 6, 7}).bond(0, 1).bond(0, 2)), "O(C)N",
                     SmartsWriter::InputOrder});
    cases.push_back({"six ring",
                     std::move(QueryBuilder{}.atoms({6, 6, 6, 6, 6, 7}).chain(0, 5).bond(5, 0)),
                     "C1CCCCN1"});
    cases.push_back(
        {"star in input order",
         std::move(QueryBuilder{}.atoms({6, 7, 8, 16}).bond(0, 1).bond(0, 2).bond(0, 3)),
         "C(N)(O)S", SmartsWriter::InputOrder});
    cases.push_back(
        {"single bond symbol",
         std::move(QueryBuilder{}.atoms({6, 8}).bond(0, 1, bondOf({{And, bondTypes({2})}}))),
         "C=O"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartsWriter writer(c.flags);
        EXPECT_EQ(writer.querySmarts(c.builder.query), c.text);
        EXPECT_FALSE(writer.hasDroppedConstraints());
    }
}

TEST(SmartsQueryWriter, RingNumbers)
{
    // Twelve ring bonds in one fragment, then a second fragment that starts again at 1.
    QueryBuilder builder;
    for (int i = 0; i < 13; ++i)
        builder.atoms({6});
    builder.chain(0, 12);
    for (std::size_t j = 0; j <= 10; ++j)
        builder.bond(12, j);
    builder.bond(11, 0);
    builder.atoms({7, 7, 7}).chain(13, 15).bond(15, 13);
    const std::string text = write(builder.query, SmartsWriter::InputOrder);
    EXPECT_NE(text.find("%10"), std::string::npos) << text;
    EXPECT_NE(text.find("%11"), std::string::npos) << text;
    EXPECT_NE(text.find("%12"), std::string::npos) << text;
    EXPECT_EQ(text.find("%13"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find('.')), ".N1NN1");
}

TEST(SmartsQueryWriter, RingNumbersStayReadable)
{
    // 101 rings open at once: past 99 the "%(n)" form.
    QueryBuilder wide;
    const std::size_t last = 102;
    for (std::size_t i = 0; i <= last; ++i)
        wide.atoms({6});
    wide.chain(0, last);
    for (std::size_t j = 0; j + 1 < last; ++j)
        wide.bond(last, j);
    const std::string wideText = write(wide.query, SmartsWriter::InputOrder);
    EXPECT_NE(wideText.find("%99"), std::string::npos);
    EXPECT_NE(wideText.find("%(100)"), std::string::npos);
    EXPECT_NE(wideText.find("%(101)"), std::string::npos);
    EXPECT_EQ(wideText.find("%100"), std::string::npos);

    // 120 rings one after the other: freed numbers come back once 99 are used.
    QueryBuilder beads;
    for (std::size_t r = 0; r < 120; ++r) {
        const std::size_t base = r * 3;
        beads.atoms({6, 6, 6}).chain(base, base + 2).bond(base + 2, base);
        if (r > 0)
            beads.bond(base - 1, base);
    }
    const std::string beadText = write(beads.query, SmartsWriter::InputOrder);
    EXPECT_NE(beadText.find("%99"), std::string::npos);
    EXPECT_EQ(beadText.find("%("), std::string::npos);
    EXPECT_EQ(beadText.find("%100"), std::string::npos);
}

TEST(SmartsQueryWriter, ReportsAndRecursion)
{
    QueryBuilder linked;
    linked.atoms({6, 7});
    linked.query.addSubstructureConstraint(linker(0, 1));
    SmartsWriter writer;
    EXPECT_EQ(writer.querySmarts(linked.query), "C.N");
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{3});
    EXPECT_TRUE(writer.hasUnrepresentableConstraints());

    QueryBuilder broken;
    broken.atoms({6});
    broken.query.addAtom(atomOf(boost::make_shared<IsotopeConstraint>()));
    broken.query.addSubstructureConstraint(linker(0, 1));
    EXPECT_EQ(writer.querySmarts(broken.query), "");
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{1}) << "no code 3 once unwritable";

    QueryBuilder fine;
    fine.atoms({6});
    EXPECT_EQ(writer.querySmarts(fine.query), "C");
    EXPECT_FALSE(writer.hasDroppedConstraints()) << "each call starts a fresh report";

    auto carbonQuery = boost::make_shared<SubstructureSearchQuery>();
    carbonQuery->addAtom(atomOf(element({6})));
    auto recursive = boost::make_shared<RecursiveAtomConstraint>(carbonQuery);
    EXPECT_EQ(writer.atomConstraintSmarts(recursive, 0), "$([#6])");
    recursive->setMatchMode(1);
    EXPECT_EQ(writer.atomConstraintSmarts(recursive, 0), "!$([#6])");

    auto linkedQuery = boost::make_shared<SubstructureSearchQuery>(linked.query);
    SmartsWriter outer;
    outer.atomConstraintSmarts(boost::make_shared<RecursiveAtomConstraint>(linkedQuery), 0);
    EXPECT_EQ(outer.droppedConstraints(), std::vector<int>{1});

    auto emptyQuery = boost::make_shared<SubstructureSearchQuery>();
    EXPECT_EQ(
        writer.atomConstraintSmarts(boost::make_shared<RecursiveAtomConstraint>(emptyQuery), 0),
        "$(*)")
        << "an empty recursive query matches every atom";
}

TEST(SmartsQueryWriter, RankingUsesUnsignedArithmetic)
{
    // A dense graph drives the neighbour sums far past 2^31 within ten rounds.
    QueryBuilder dense;
    const std::size_t n = 40;
    for (std::size_t i = 0; i < n; ++i)
        dense.atoms({6});
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if ((i + j) % 3 != 0)
                dense.bond(i, j);
    const std::vector<std::size_t> ranking = rankAtoms(dense.query);
    EXPECT_EQ(ranking.size(), n);
    EXPECT_FALSE(write(dense.query).empty());
}

namespace {

SubstructureConstraintPtr tetrahedral(std::size_t centre, std::size_t p, std::size_t q,
                                      std::size_t r, int value, bool unspecified = false)
{
    auto constraint = boost::make_shared<TetrahedralStereoConstraint>(centre, p, q, r, value);
    constraint->setMatchUnspecified(unspecified);
    return constraint;
}

SubstructureConstraintPtr doubleBond(std::size_t a, std::size_t b, std::size_t c, std::size_t d,
                                     int value, bool unspecified = false)
{
    auto constraint = boost::make_shared<DoubleBondStereoConstraint>(a, b, c, d, value);
    constraint->setMatchUnspecified(unspecified);
    return constraint;
}

QueryAtomPtr halogen(int element)
{
    return atomOf(fixtures::element({element}));
}

QueryBondPtr single()
{
    return bondOf({{And, bondTypes({1})}});
}

QueryBondPtr doubleBondType()
{
    return bondOf({{And, bondTypes({2})}});
}

} // namespace

TEST(SmartsStereoMarks, TetrahedralCentres)
{
    // F-C(Cl)(Br)-I written in input order: centre 1 with neighbours 0, 2, 3, 4.
    auto build = [](int value) {
        QueryBuilder b;
        b.query.addAtom(halogen(9));
        b.atoms({6});
        b.query.addAtom(halogen(17));
        b.query.addAtom(halogen(35));
        b.query.addAtom(halogen(53));
        b.bond(0, 1).bond(1, 2).bond(1, 3).bond(1, 4);
        // Viewpoint 0 (the neighbour not named), then 2, 3, 4: the written order itself.
        b.query.addSubstructureConstraint(tetrahedral(1, 2, 3, 4, value));
        return b;
    };
    EXPECT_EQ(write(build(2).query, SmartsWriter::InputOrder), "F[C@](Cl)(Br)I");
    EXPECT_EQ(write(build(1).query, SmartsWriter::InputOrder), "F[C@@](Cl)(Br)I");

    // Naming the neighbours in another order exchanges the mark.
    QueryBuilder swapped = build(2);
    swapped.query = SubstructureSearchQuery();
    swapped.query.addAtom(halogen(9));
    swapped.atoms({6});
    swapped.query.addAtom(halogen(17));
    swapped.query.addAtom(halogen(35));
    swapped.query.addAtom(halogen(53));
    swapped.bond(0, 1).bond(1, 2).bond(1, 3).bond(1, 4);
    swapped.query.addSubstructureConstraint(tetrahedral(1, 3, 2, 4, 2));
    EXPECT_EQ(write(swapped.query, SmartsWriter::InputOrder), "F[C@@](Cl)(Br)I");
}

TEST(SmartsStereoMarks, ImplicitAndFoldedHydrogens)
{
    // Three bonds and a total hydrogen count of one: the implicit hydrogen follows the parent.
    QueryBuilder three;
    three.query.addAtom(halogen(9));
    three.query.addAtom(atomOf({{And, combined({{And, element({6})}, {And, aliphatic()}})},
                                {And, totalHydrogens(makeEqualTo(1))}}));
    three.query.addAtom(halogen(17));
    three.query.addAtom(halogen(35));
    three.bond(0, 1).bond(1, 2).bond(1, 3);
    three.query.addSubstructureConstraint(tetrahedral(1, 0, 2, 3, 2));
    SmartsWriter writer(SmartsWriter::InputOrder);
    // Viewpoint is the implicit hydrogen; written order F, H, Cl, Br is an odd permutation of
    // (H, F, Cl, Br): the mark is exchanged.
    EXPECT_EQ(writer.querySmarts(three.query), "F[C@@H](Cl)Br");
    EXPECT_FALSE(writer.hasDroppedConstraints());

    // Without the hydrogen count: code 5 and no mark.
    QueryBuilder bare;
    bare.query.addAtom(halogen(9));
    bare.atoms({6});
    bare.query.addAtom(halogen(17));
    bare.query.addAtom(halogen(35));
    bare.bond(0, 1).bond(1, 2).bond(1, 3);
    bare.query.addSubstructureConstraint(tetrahedral(1, 0, 2, 3, 2));
    EXPECT_EQ(writer.querySmarts(bare.query), "FC(Cl)Br");
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{5});

    // Four bonds, one to a terminal hydrogen: the hydrogen is folded into the centre.
    QueryBuilder folded;
    folded.query.addAtom(halogen(9));
    folded.atoms({6});
    folded.query.addAtom(halogen(17));
    folded.query.addAtom(halogen(35));
    folded.query.addAtom(atomOf(element({1})));
    folded.bond(0, 1).bond(1, 2).bond(1, 3).bond(1, 4);
    folded.query.addSubstructureConstraint(tetrahedral(1, 2, 3, 4, 2));
    const std::string text = writer.querySmarts(folded.query);
    EXPECT_EQ(text.find("[H]"), std::string::npos) << text;
    EXPECT_NE(text.find("@H]"), std::string::npos) << text;
    EXPECT_FALSE(writer.hasDroppedConstraints());
}

TEST(SmartsStereoMarks, TetrahedralFailures)
{
    auto centreWith = [](std::vector<Member> centreConstraints, int neighbours,
                         bool hydrogenNeighbour) {
        QueryBuilder b;
        b.query.addAtom(atomOf(std::move(centreConstraints)));
        for (int i = 0; i < neighbours; ++i) {
            if (hydrogenNeighbour && i == 0)
                b.query.addAtom(atomOf(element({1})));
            else
                b.query.addAtom(halogen(9));
            b.bond(0, static_cast<std::size_t>(i + 1));
        }
        b.query.addSubstructureConstraint(tetrahedral(0, 1, 2, neighbours > 2 ? 3 : 2, 2));
        return b;
    };
    struct Case
    {
        const char* name;
        QueryBuilder builder;
        std::vector<int> codes;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"four bonds, H1, no hydrogen neighbour",
         centreWith({{And, element({6})}, {And, totalHydrogens(makeEqualTo(1))}}, 4, false),
         {6}});
    cases.push_back(
        {"H2",
         centreWith({{And, element({6})}, {And, totalHydrogens(makeEqualTo(2))}}, 4, false),
         {4}});
    cases.push_back({"two neighbours", centreWith({{And, element({6})}}, 2, false), {5}});
    cases.push_back({"five neighbours", centreWith({{And, element({6})}}, 5, false), {6}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartsWriter writer;
        const std::string text = writer.querySmarts(c.builder.query);
        EXPECT_EQ(writer.droppedConstraints(), c.codes);
        EXPECT_FALSE(text.empty());
    }

    // A count greater than 0 is no equal-to count: the filters pass the centre, and it folds
    // nothing (the count itself has no SMARTS form).
    QueryBuilder above =
        centreWith({{And, element({6})}, {And, totalHydrogens(makeGreaterThan(0))}}, 4, true);
    SmartsWriter aboveWriter;
    EXPECT_TRUE(implicitHydrogenAtoms(aboveWriter, above.query).empty());
    aboveWriter.querySmarts(above.query);
    EXPECT_EQ(aboveWriter.droppedConstraints(), std::vector<int>{1});

    // Two constraints rejected by one filter record its code once.
    QueryBuilder twice =
        centreWith({{And, element({6})}, {And, totalHydrogens(makeEqualTo(2))}}, 4, false);
    twice.query.addSubstructureConstraint(tetrahedral(0, 2, 1, 3, 1));
    SmartsWriter writer;
    writer.querySmarts(twice.query);
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{4});
}

TEST(SmartsStereoMarks, DoubleBonds)
{
    // F-C=C-F in input order: reference bonds 0-1 and 2-3.
    auto build = [](std::vector<SubstructureConstraintPtr> constraints) {
        QueryBuilder b;
        b.query.addAtom(halogen(9));
        b.atoms({6, 6});
        b.query.addAtom(halogen(9));
        b.bond(0, 1, single()).bond(1, 2, doubleBondType()).bond(2, 3, single());
        for (const auto& c : constraints)
            b.query.addSubstructureConstraint(c);
        return b;
    };
    struct Case
    {
        const char* name;
        std::vector<SubstructureConstraintPtr> constraints;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"trans", {doubleBond(0, 1, 2, 3, 1)}, "F-;/C=C-;/F"},
        {"cis", {doubleBond(0, 1, 2, 3, 0)}, "F-;/C=C-;\\F"},
        {"undetermined", {doubleBond(0, 1, 2, 3, 2)}, "F-C=C-F"},
        {"either", {doubleBond(0, 1, 2, 3, 3)}, "F-;/,\\C=C-;/,\\F"},
        {"unspecified trans", {doubleBond(0, 1, 2, 3, 1, true)}, "F-;/?C=C-;/?F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartsWriter writer(SmartsWriter::InputOrder);
        EXPECT_EQ(writer.querySmarts(build(c.constraints).query), c.text);
        EXPECT_FALSE(writer.hasDroppedConstraints());
    }

    // A reference bond written from the double-bond atom outwards reads its mark reversed:
    // C(F)=C-F starting at atom 1 writes the first reference bond from 1 to 0.
    QueryBuilder branched;
    branched.atoms({6});
    branched.query.addAtom(halogen(9));
    branched.atoms({6});
    branched.query.addAtom(halogen(9));
    branched.bond(0, 1, single()).bond(0, 2, doubleBondType()).bond(2, 3, single());
    branched.query.addSubstructureConstraint(doubleBond(1, 0, 2, 3, 1));
    SmartsWriter writer(SmartsWriter::InputOrder);
    EXPECT_EQ(writer.querySmarts(branched.query), "C(-;/F)=C-;\\F");
}

TEST(SmartsStereoMarks, ConjugatedChain)
{
    // F-C=C-C=C-F, both trans: the second constraint takes the shared bond's mark.
    QueryBuilder b;
    b.query.addAtom(halogen(9));
    b.atoms({6, 6, 6, 6});
    b.query.addAtom(halogen(9));
    b.bond(0, 1, single()).bond(1, 2, doubleBondType()).bond(2, 3, single());
    b.bond(3, 4, doubleBondType()).bond(4, 5, single());
    b.query.addSubstructureConstraint(doubleBond(0, 1, 2, 3, 1));
    b.query.addSubstructureConstraint(doubleBond(2, 3, 4, 5, 1));
    SmartsWriter writer(SmartsWriter::InputOrder);
    EXPECT_EQ(writer.querySmarts(b.query), "F-;/C=C-;/C=C-;/F");
    EXPECT_FALSE(writer.hasDroppedConstraints());

    // A third constraint whose two reference bonds both hold marks cannot be placed.
    b.query.addSubstructureConstraint(doubleBond(0, 1, 2, 3, 0));
    writer.querySmarts(b.query);
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{7});
}

// A double bond in a ring whose reference bond is the ring closure: the closure carries no
// marks, so the constraint is not written, and the report says so.
TEST(SmartsStereoMarks, RingClosureReferenceIsReported)
{
    // C-1=C-C-C-C-C-C-C-1 in input order: the bond 7-0 closes the ring.
    QueryBuilder b;
    b.atoms({6, 6, 6, 6, 6, 6, 6, 6});
    b.bond(0, 1, doubleBondType());
    for (std::size_t i = 1; i < 7; ++i)
        b.bond(i, i + 1, single());
    b.bond(7, 0, single());
    b.query.addSubstructureConstraint(doubleBond(7, 0, 1, 2, 0));
    SmartsWriter writer(SmartsWriter::InputOrder);
    const std::string text = writer.querySmarts(b.query);
    EXPECT_EQ(text, "C-1=C-C-C-C-C-C-C-1");
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{7});
    EXPECT_FALSE(writer.hasUnrepresentableConstraints());

    // In the writer's own order the text either carries the marks or the report the drop.
    SmartsWriter ranked;
    const std::string rankedText = ranked.querySmarts(b.query);
    const bool marked =
        rankedText.find('/') != std::string::npos || rankedText.find('\\') != std::string::npos;
    EXPECT_NE(marked, ranked.hasDroppedConstraints()) << rankedText;
}

// SMARTS readers disagree on the handedness of a chiral atom that opens a part with its hydrogen
// inside the brackets; the writer opens the part at a neighbour instead. In this cage every atom
// has three bonds, so the ranking alone would open at the centre when it is vertex 0. Written so,
// the cage reads as the same cage added with a neighbour first, which the writer opens there.
TEST(SmartsStereoMarks, NoPartOpensWithAChiralAtomWritingItsHydrogen)
{
    const auto cage = [](bool twoParts, bool centreFirst, int value) {
        QueryBuilder built;
        if (twoParts)
            built.atoms({8});
        const std::size_t first = twoParts ? 1 : 0;
        const auto addCentre = [&built] {
            built.query.addAtom(atomOf({{And, combined({{And, element({6})}, {And, aliphatic()}})},
                                        {And, totalHydrogens(makeEqualTo(1))}}));
        };
        // Vertices: centre, a, b, c; or a, centre, b, c.
        if (centreFirst) {
            addCentre();
            built.atoms({6});
        } else {
            built.atoms({6});
            addCentre();
        }
        built.atoms({7, 6});
        const std::size_t centre = first + (centreFirst ? 0 : 1);
        const std::size_t a = first + (centreFirst ? 1 : 0), b = first + 2, c = first + 3;
        built.bond(centre, a).bond(centre, b).bond(centre, c).bond(a, b).bond(b, c).bond(c, a);
        built.query.addSubstructureConstraint(tetrahedral(centre, a, b, c, value));
        return built;
    };
    std::vector<std::string> texts;
    for (const bool twoParts : {false, true})
        for (const int value : {1, 2}) {
            SCOPED_TRACE(std::string(twoParts ? "after a dot, " : "") + "value " +
                         std::to_string(value));
            SmartsWriter writer;
            const std::string text = writer.querySmarts(cage(twoParts, true, value).query);
            EXPECT_FALSE(writer.hasDroppedConstraints()) << text;
            EXPECT_NE(text.find("@H"), std::string::npos) << text;
            EXPECT_FALSE(opensWithChiralHydrogenAtom(text)) << text;
            EXPECT_EQ(text, write(cage(twoParts, false, value).query));
            EXPECT_TRUE(parseSmartsQuery(text)) << text;
            texts.push_back(text);
        }
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[2], texts[3]);
}

// The text test for such parts, on which the query editor decides whether a handed-in text can
// be written again as it stands.
TEST(SmartsReaderTexts, OpensWithChiralHydrogenAtom)
{
    const std::pair<const char*, bool> cases[] = {
        {"[C@@H](F)(Cl)Br", true},
        {"[C@H]1CCCC1O", true},
        {"C.[C@@H](F)(Cl)Br", true},
        {"[$([C@@H](F)Cl)]", true},
        {"C[$([C@H](F)Cl)]", true},
        {"F[C@@H](Cl)Br", false},
        {"[C@@](F)(Cl)(Br)I", false},
        {"[S@@](=O)(C)CC", false},
        {"[CH3][C@@H](O)CC", false},
        {"", false},
        {"[C@@H", true},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(opensWithChiralHydrogenAtom(text), expected);
    }
}

// A sulfur, phosphorus, arsenic or selenium centre of three neighbours keeps its mark, its lone
// pair the last ligand as the reader takes it: read back, the text is written again unchanged.
// A carbon of three neighbours without a hydrogen count still has no mark.
TEST(SmartsStereoMarks, LonePairCentresKeepTheirMark)
{
    const std::pair<const char*, bool> cases[] = {
        {"C[S@](=O)CC", true},    {"C[S@@](=O)CC", true}, {"C[P@](CC)c1ccccc1", true},
        {"C[S@+](CC)CCC", true},  {"C[Se@](=O)CC", true}, {"C[As@@](CC)c1ccccc1", true},
        {"O=[S@]1CCCCC1C", true},
    };
    std::vector<std::string> written;
    for (const auto& [text, marked] : cases) {
        SCOPED_TRACE(text);
        const auto query = parseSmartsQuery(text);
        ASSERT_TRUE(query);
        SmartsWriter writer;
        const std::string once = writer.querySmarts(*query);
        EXPECT_FALSE(writer.hasDroppedConstraints()) << once;
        EXPECT_EQ(once.find('@') != std::string::npos, marked) << once;
        const auto back = parseSmartsQuery(once);
        ASSERT_TRUE(back) << once;
        EXPECT_EQ(write(*back), once);
        written.push_back(once);
    }
    EXPECT_NE(written[0], written[1]) << "the two sulfoxides are written alike";
}
