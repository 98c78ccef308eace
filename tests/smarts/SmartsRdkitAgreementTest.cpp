// Agreement with an independent matcher: every corpus pattern against the 200 NCI records gives
// the has-a-match answer of RDKit's SmartsToMol and SubstructMatch on RDKit's reading of the same
// records, except the pairs listed below with their reason.

#include "../SdRecordTexts.h"

#include "chemistry/RingPerception.h"
#include "molfiles/ToolkitConversion.h"
#include "query/MoleculeInvariants.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char nciFile[] = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";

/// A pattern and record where the two matchers are known to differ; record "*" stands for every
/// record where they differ.
struct KnownDifference
{
    // Compared as text with the corpus line, so it must be spelled exactly as the corpus has it.
    const char* pattern;
    // A name as SetUpTestSuite builds it, such as "record 7", counted from 1 in file order.
    const char* record;
    const char* reason;
};

// The list is enforced in both directions: a difference that is not listed fails the test, and so
// does a listed one that no longer occurs. An entry therefore has to go once the matchers agree on
// it.
const KnownDifference knownDifferences[] = {
    {"[h1]", "*",
     "our molecules hold every hydrogen as an atom, so no atom has implicit hydrogens; RDKit "
     "counts the hydrogens it removed on reading"},
};

/// Corpus patterns that RDKit's SMARTS reader refuses, with the reason.
const std::pair<const char*, const char*> unreadableForRdkit[] = {
    {"F[C@?H](Cl)Br", "RDKit reads no \"@?\" (chirality or unspecified)"},
    {"F[C@@?H](Cl)Br", "RDKit reads no \"@@?\""},
    {"F/C=C/?F", "RDKit reads no \"/?\" (direction or unspecified)"},
};

std::vector<std::string> corpusPatterns()
{
    return varnextest::nonEmptyLines(VARNEX_SMARTS_CORPUS);
}

} // namespace

// Both readings of the records lie in parallel vectors: one index into names, ours and theirs
// means the same record. They are filled once for the suite because reading 200 records is
// repeated work, and the tests only read them.
class SmartsRdkitAgreement : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const std::string& record : varnextest::recordTexts(varnextest::fileText(nciFile))) {
            // The size is taken before the push, so the first record is named "record 1".
            names.push_back("record " + std::to_string(names.size() + 1));
            // Daylight-like aromaticity, as RDKit perceives it.
            toolkit::ToolkitMolecule toolkitMolecule;
            // Stays null when reading or aromaticity assignment fails. The null is still pushed
            // below, which keeps the three vectors aligned; tests check the pointer before they
            // dereference it.
            corvane::MoleculePtr molecule;
            if (toolkitMolecule.readMolfile(record) &&
                toolkitMolecule.assignAromaticFlags(toolkit::AromaticityModel::Daylight)) {
                toolkitMolecule.perceiveRings();
                molecule = convertWith2DCoordinates(toolkitMolecule);
                // Runs on the converted molecule, in addition to the ring perception done on the
                // toolkit molecule before the conversion.
                corvane::perceiveRings(*molecule, true);
            }
            ours.push_back(molecule);
            // The unique_ptr takes over the raw pointer that RDKit allocates. With its default
            // arguments RDKit removes explicit hydrogens while reading, whereas ours stay atoms;
            // the "[h1]" entry above comes from this.
            theirs.emplace_back(RDKit::MolBlockToMol(record));
        }
    }

    static inline std::vector<std::string> names;
    static inline std::vector<corvane::MoleculePtr> ours;
    static inline std::vector<std::unique_ptr<RDKit::RWMol>> theirs;
};

// Compares yes-or-no answers, not the matches themselves. Differences are gathered in a set while
// the patterns run, then held against the listed ones at the end.
TEST_F(SmartsRdkitAgreement, EveryCorpusPatternHasAMatchInTheSameRecords)
{
    // A missing or shortened data file would otherwise let the loops below run over few or no
    // records and pass.
    ASSERT_EQ(ours.size(), 200u) << nciFile;
    // Every pointer is checked up front, so the search loop can dereference both vectors without
    // further tests.
    for (std::size_t index = 0; index < ours.size(); ++index) {
        ASSERT_TRUE(ours[index]) << names[index];
        ASSERT_TRUE(theirs[index]) << names[index];
    }
    std::set<std::pair<std::string, std::string>> expected;
    for (const KnownDifference& known : knownDifferences)
        expected.emplace(known.pattern, known.record);

    const std::vector<std::string> patterns = corpusPatterns();
    // Guards against an empty or truncated corpus; a lower bound leaves room for the corpus to
    // grow.
    ASSERT_GT(patterns.size(), 300u);
    SubstructureSearcher searcher;
    searcher.setFlag(true);
    // One match settles whether there is any, so both matchers stop at the first.
    searcher.setMaxMatches(1);
    RDKit::SubstructMatchParameters parameters;
    // Off by default in RDKit. Without it a pattern with @ or @@ would also match the opposite
    // configuration and seem to disagree with ours.
    parameters.useChirality = true;
    parameters.maxMatches = 1;
    // Being a set, it holds one entry for a "*" pattern however many records differ.
    std::set<std::pair<std::string, std::string>> found;
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        const auto query = parseSmartsQuery(pattern);
        ASSERT_TRUE(query);
        const bool rdkitRefuses =
            std::any_of(std::begin(unreadableForRdkit), std::end(unreadableForRdkit),
                        [&](const auto& entry) { return pattern == entry.first; });
        std::unique_ptr<RDKit::RWMol> reference;
        // A throw leaves reference empty just as a null return does, so both forms of refusal are
        // handled alike.
        try {
            reference.reset(RDKit::SmartsToMol(pattern));
        } catch (const std::exception&) {
        }
        // Fails for a refusal that is not listed and also for a listed pattern that RDKit has come
        // to read.
        EXPECT_EQ(!reference, rdkitRefuses);
        // Nothing to compare with here, though our own reader had to accept the pattern to get
        // this far.
        if (!reference)
            continue;
        for (std::size_t index = 0; index < ours.size(); ++index) {
            const bool ourAnswer = !searcher.search(*ours[index], query).empty();
            const bool theirAnswer =
                !RDKit::SubstructMatch(*theirs[index], *reference, parameters).empty();
            if (ourAnswer == theirAnswer)
                continue;
            // For "[h1]", differences in records 5 and 9 both go in as {"[h1]", "*"}. For a
            // pattern without a "*" entry, a difference in record 7 goes in under "record 7" and
            // fails unless that very pair is listed.
            const bool everyRecord = expected.count({pattern, "*"}) != 0;
            found.emplace(pattern, everyRecord ? std::string("*") : names[index]);
            if (!everyRecord && expected.count({pattern, names[index]}) == 0)
                ADD_FAILURE() << "unlisted difference {\"" << pattern << "\", \"" << names[index]
                              << "\"}: ours " << ourAnswer << ", RDKit " << theirAnswer;
        }
    }
    // Has to wait until all patterns have run, since a listed pair may turn up in any of them.
    for (const auto& [pattern, record] : expected)
        EXPECT_EQ(found.count({pattern, record}), 1u)
            << "listed difference no longer seen: " << pattern << " in " << record;
}

// Runs each pattern through three ways of searching and demands identical match lists, position by
// position. The search through the atom and bond objects serves as the reference for the other
// two.
TEST_F(SmartsRdkitAgreement, SearchesInAtomInvariantsReportTheSameMatchesInTheSameOrder)
{
    // Built in the order of ours, so invariants[index] describes ours[index]. The search depends
    // on that pairing.
    std::vector<MoleculeInvariants> invariants;
    for (const auto& molecule : ours) {
        ASSERT_TRUE(molecule);
        invariants.emplace_back(*molecule);
    }
    auto samePairs = [](const auto& a, const auto& b) {
        return a == b;
    };
    // Invariants of another vertex count are not used: that search reads the atom and bond
    // objects, and is the reference of the searches in kept and in given invariants.
    const MoleculeInvariants unused{corvane::Molecule()};
    for (const bool ignoreHydrogens : {true, false}) {
        SubstructureSearcher objects;
        SubstructureSearcher plain;
        SubstructureSearcher fast;
        // Each way of searching has its own searcher, so nothing one of them keeps between calls
        // can influence another. Flag and limit must be equal in all three for the lists to be
        // comparable.
        for (SubstructureSearcher* searcher : {&objects, &plain, &fast}) {
            searcher->setFlag(ignoreHydrogens);
            // More than one match is needed to compare order. Where a pattern matches more often,
            // the limit also checks that all three searches stop with the same first eight.
            searcher->setMaxMatches(8);
        }
        for (const std::string& pattern : corpusPatterns()) {
            SCOPED_TRACE(pattern);
            const auto query = parseSmartsQuery(pattern);
            ASSERT_TRUE(query);
            // Takes a sample of the records, because the work multiplies over two flag values, all
            // patterns and three searches. A stride of 10, for example, would visit records 1, 11,
            // 21 and so on.
            for (std::size_t index = 0; index < ours.size();
                 index += varnextest::agreementRecordStride) {
                const auto expected = objects.search(*ours[index], unused, query);
                const auto kept = plain.search(*ours[index], query);
                const auto given = fast.search(*ours[index], invariants[index], query);
                for (const auto* found : {&kept, &given}) {
                    // Must stop the test on failure, since the loop below indexes expected with
                    // positions of found.
                    ASSERT_EQ(found->size(), expected.size()) << names[index];
                    for (std::size_t m = 0; m < found->size(); ++m) {
                        // Match m is compared with match m, so the same matches in another order
                        // fail.
                        ASSERT_TRUE(samePairs((*found)[m]->atomPairs(), expected[m]->atomPairs()))
                            << names[index] << ", match " << m;
                        ASSERT_TRUE(samePairs((*found)[m]->bondPairs(), expected[m]->bondPairs()))
                            << names[index] << ", match " << m;
                    }
                }
            }
        }
    }
}

// Our writing of a text means to RDKit what the text means: the same records match both.
TEST_F(SmartsRdkitAgreement, WrittenTextsMatchTheRecordsTheirTextsMatch)
{
    // Covers atomic numbers joined with A or a, and chiral centres whose neighbours come from a
    // preceding atom, a bracket hydrogen or a ring closure. The sense of @@ depends on neighbour
    // order, so the writer has to keep mark and order consistent.
    const char* const texts[] = {"[#6A]",
                                 "[#6a]",
                                 "O=C=N-[#6a]",
                                 "[#7A]=[#6A]",
                                 "[#6a]1:[#6a]:[#6a]:[#6a]:[#6a]:[#6a]:1",
                                 "[C@@H](F)(Cl)[H]",
                                 "N[C@@H](C)C(=O)O",
                                 "[C@@H]1(O)CCCCC1N"};
    RDKit::SubstructMatchParameters parameters;
    parameters.useChirality = true;
    parameters.maxMatches = 1;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto query = parseSmartsQuery(text);
        ASSERT_TRUE(query);
        SmartsWriter writer;
        const std::string written = writer.querySmarts(*query);
        ASSERT_FALSE(written.empty());
        const std::unique_ptr<RDKit::RWMol> original(RDKit::SmartsToMol(text));
        // Hides the fixture's vector of the same name; here it is RDKit's reading of the text we
        // wrote. RDKit matches both texts, so our own matcher has no part in the result.
        const std::unique_ptr<RDKit::RWMol> ours(RDKit::SmartsToMol(written));
        ASSERT_TRUE(original && ours) << written;
        for (std::size_t index = 0; index < theirs.size(); ++index)
            EXPECT_EQ(RDKit::SubstructMatch(*theirs[index], *ours, parameters).empty(),
                      RDKit::SubstructMatch(*theirs[index], *original, parameters).empty())
                << written << " in " << names[index];
    }
}

// Aromatic selenium and tellurium match aromatic atoms only, as RDKit's reading of the same
// patterns does.
TEST(SmartsAromaticSymbols, MatchAromaticAtomsOnly)
{
    struct Case
    {
        const char* pattern;
        const char* smiles;
        bool matches;
    };
    // "[!se]" matches the selenium ring through its four carbons, which shows that the negation
    // applies to single atoms and not to the molecule.
    const Case cases[] = {
        {"[se]", "C[Se]C", false}, {"[se]", "c1cc[se]c1", true}, {"[Se]", "C[Se]C", true},
        {"[te]", "C[Te]C", false}, {"[te]", "c1cc[te]c1", true}, {"[!se]", "c1cc[se]c1", true},
    };
    SubstructureSearcher searcher;
    searcher.setFlag(true);
    searcher.setMaxMatches(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.smiles);
        // Takes the same steps as the fixture, but from SMILES: flags, rings, conversion, then
        // rings again on the converted molecule.
        toolkit::ToolkitMolecule toolkitMolecule;
        ASSERT_TRUE(toolkitMolecule.readSmiles(c.smiles));
        ASSERT_TRUE(toolkitMolecule.assignAromaticFlags(toolkit::AromaticityModel::Daylight));
        toolkitMolecule.perceiveRings();
        const corvane::MoleculePtr molecule = convertWith2DCoordinates(toolkitMolecule);
        ASSERT_TRUE(molecule);
        corvane::perceiveRings(*molecule, true);
        const auto query = parseSmartsQuery(c.pattern);
        ASSERT_TRUE(query);
        EXPECT_EQ(!searcher.search(*molecule, query).empty(), c.matches);

        const std::unique_ptr<RDKit::RWMol> reference(RDKit::SmartsToMol(c.pattern));
        const std::unique_ptr<RDKit::RWMol> target(RDKit::SmilesToMol(c.smiles));
        ASSERT_TRUE(reference && target);
        // Held against the same expected value as our answer, so each row states what both
        // matchers must do.
        EXPECT_EQ(!RDKit::SubstructMatch(*target, *reference).empty(), c.matches);
    }
}
