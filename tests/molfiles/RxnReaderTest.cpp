// The RXN reader: detection, components, query constraints of both table versions and the
// error texts of bad input.

#include "molfiles/RxnReader.h"

#include "chemistry/Annotations.h"
#include "molfiles/GenericReaction.h"
#include "query/BondConstraints.h"
#include "query/StereoConstraints.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds small RXN texts, reads them with RxnReader and checks the query constraints, stereo
// constraints, map numbers and error texts that come out. For V2000 the helpers nest: atom and
// bond lines go into a component block, and blocks go behind a reaction header. V3000 texts are
// spelled out in the tests. The read helper parses from a stream with a fresh reader, and the
// remaining helpers pull plain values out of a query atom so that expectations can be written as
// numbers. Atoms count from 1 in the texts and from 0 in the resulting graph.
std::string atomLine(const char* symbol, int charge = 0, int hydrogens = 0, int map = 0,
                     int massDifference = 0)
{
    char buffer[96];
    // V2000 is read by column, so the widths matter: a three-character symbol, two columns of mass
    // difference, then fields of three. The charge argument is the atom block's code and not a
    // signed charge, and the hydrogen argument is a code too, where 1 means H0. The widths are
    // minimums, so a map number above 999 would push the later fields out of place.
    std::snprintf(buffer, sizeof(buffer),
                  "    0.0000    1.0000    0.0000 %-3s%2d%3d  0%3d  0  0  0  0  0%3d  0  0", symbol,
                  massDifference, charge, hydrogens, map);
    return buffer;
}

// Atom numbers count from 1. The fixed 0 between stereo and topology fills the unused field and
// keeps topology in its column. Stereo 3 on a type 2 bond marks an either double bond.
std::string bondLine(int a, int b, int type, int stereo = 0, int topology = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%3d%3d%3d%3d  0%3d", a, b, type, stereo, topology);
    return buffer;
}

/// A V2000 component: "$MOL", header, counts, the lines, property lines, "M  END".
std::string molBlock(const std::vector<std::string>& atoms, const std::vector<std::string>& bonds,
                     const std::string& properties = "")
{
    char counts[64];
    // The counts come from the vectors, so they agree with the lines that follow; a test that
    // needs a malformed counts line has to write its block by hand.
    std::snprintf(counts, sizeof(counts), "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000", atoms.size(),
                  bonds.size());
    std::string text = "$MOL\n\n  test\n\n" + std::string(counts) + "\n";
    for (const std::string& line : atoms)
        text += line + "\n";
    for (const std::string& line : bonds)
        text += line + "\n";
    // The properties go in as given, so each property line must bring its own line feed or it
    // would run into "M  END".
    return text + properties + "M  END\n";
}

// The counts line is free text and is not checked against the number of components, which lets the
// bad input cases announce more components than they supply or use a malformed line.
std::string rxnV2000(const std::string& counts, const std::vector<std::string>& components)
{
    std::string text = "$RXN\nname\n  program\ncomment\n" + counts + "\n";
    for (const std::string& component : components)
        text += component;
    return text;
}

// The bad input cases cut this text by length: substr(5) removes "$MOL" with its line feed, and
// dropping the last 7 characters removes "M  END" with its line feed. Changing either end of
// molBlock changes what they test.
const std::string methane = molBlock({atomLine("C")}, {});

RxnReadResult read(const std::string& text, std::string* error = nullptr)
{
    // A new reader for each call, so the message belongs to this text alone. It is copied out on
    // success as well, where the tests expect it to be empty.
    RxnReader reader;
    std::istringstream input(text);
    RxnReadResult result = reader.readRxn(input);
    if (error)
        *error = reader.errorMessage();
    return result;
}

// Looks at the first constraint of type T only. No such constraint gives an empty result, and one
// whose condition is not an equality gives -1000, so an unexpected kind of condition fails the
// comparison instead of passing for an absent constraint.
template <class T> std::optional<int> equalValue(const QueryAtom& atom)
{
    for (const AtomConstraintPtr& constraint : atom.constraints())
        if (const auto typed = boost::dynamic_pointer_cast<T>(constraint)) {
            const auto equal =
                boost::dynamic_pointer_cast<Conditions::EqualTo<int>>(typed->condition());
            return equal ? equal->value() : -1000;
        }
    return std::nullopt;
}

// The vertex is the atom number in the text minus one: atom 3 of a block is vertex 2.
const QueryAtom& atomOf(const SubstructureSearchQuery& query, std::size_t vertex)
{
    return *corvane::graphVertex(query, vertex);
}

// The constraint is dereferenced without a check, so the atom must have one. An any atom "A"
// qualifies as well; its element list is simply empty.
std::vector<int> elements(const QueryAtom& atom)
{
    std::vector<int> codes;
    for (corvane::ElementType type : firstElementTypeConstraint(atom)->elementTypes())
        codes.push_back(type);
    return codes;
}

} // namespace

TEST(RxnReader, V2000ComponentsAndTheirConstraints)
{
    // The chain is 2-1=3-4-5, with list atoms at 2 and 4. Atoms 1 and 5 have charge codes in the
    // atom block while the CHG line names atom 3 alone. The first ALS line names atom 9, which
    // does not exist, and the second names atom 1, which is a plain carbon. The second also
    // announces three entries, of which the first is blank.
    const std::string reactant = molBlock(
        {atomLine("C", 4, 1, 12), atomLine("L"), atomLine("C"), atomLine("L"), atomLine("C", 3)},
        {bondLine(1, 3, 2, 3), bondLine(2, 1, 1), bondLine(3, 4, 1, 0, 1), bondLine(4, 5, 6)},
        "M  CHG  1   3  -1\nM  ISO  1   1  13\n"
        "M  ALS   9  2 T N   O   \nM  ALS   1  3 F     Cl  Br  \n");
    // Covers what the reactant leaves out: a mass difference in the atom block, the Q and A atom
    // types, an either double bond at the end of a chain and a bond of type 8.
    const std::string product = molBlock({atomLine("C", 0, 0, 0, 1), atomLine("Q"), atomLine("A")},
                                         {bondLine(1, 2, 2, 3), bondLine(2, 3, 8)});
    std::string error;
    const RxnReadResult result = read(rxnV2000("  1  1", {reactant, product}), &error);
    ASSERT_TRUE(result.reaction) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(result.name, "name");
    EXPECT_EQ(result.comment, "comment");
    ASSERT_EQ(result.reaction->reactants().size(), 1u);
    ASSERT_EQ(result.reaction->products().size(), 1u);

    const SubstructureSearchQuery& r = result.reaction->reactants()[0];
    ASSERT_EQ(corvane::vertexCount(r), 5u);
    EXPECT_EQ(equalValue<FormalChargeConstraint>(atomOf(r, 0)), std::nullopt)
        << "the first charge line zeroes the atom block";
    EXPECT_EQ(equalValue<FormalChargeConstraint>(atomOf(r, 2)), -1);
    // Charge code 3 of atom 5 is dropped although the CHG line does not mention that atom.
    EXPECT_EQ(equalValue<FormalChargeConstraint>(atomOf(r, 4)), std::nullopt);
    EXPECT_EQ(equalValue<HydrogenCountConstraint>(atomOf(r, 0)), 0) << "code 1 is H0";
    EXPECT_EQ(equalValue<HydrogenCountConstraint>(atomOf(r, 2)), std::nullopt);
    // The ISO line gives the mass itself, 13, whereas the product reaches 13 through a difference
    // of 1 from carbon's 12.
    EXPECT_EQ(equalValue<MassNumberConstraint>(atomOf(r, 0)), 13);
    EXPECT_EQ(corvane::reactionMapId(atomOf(r, 0)).value, 12u);
    EXPECT_FALSE(corvane::hasReactionMapId(atomOf(r, 2)));
    // The first list line goes to the first list atom whatever atom it names; blank entries are
    // not read as any atom.
    EXPECT_EQ(elements(atomOf(r, 1)), (std::vector<int>{7, 8}));
    // Mode 1 goes with the T flag and means that the listed elements are excluded; mode 0 goes
    // with F and means that one of them must match.
    EXPECT_EQ(firstElementTypeConstraint(atomOf(r, 1))->matchMode(), 1);
    EXPECT_EQ(elements(atomOf(r, 3)), (std::vector<int>{17, 35}));
    EXPECT_EQ(firstElementTypeConstraint(atomOf(r, 3))->matchMode(), 0);
    ASSERT_EQ(r.substructureConstraints().size(), 1u) << "the either double bond 1=3";
    const auto stereo =
        boost::dynamic_pointer_cast<DoubleBondStereoConstraint>(r.substructureConstraints()[0]);
    ASSERT_TRUE(stereo);
    // Read as neighbour, double bond start, double bond end, neighbour. Bonds 2-1, 1=3 and 3-4
    // give atoms 2, 1, 3, 4, which are vertices 1, 0, 2, 3.
    EXPECT_EQ(stereo->atomIds(), (std::vector<QueryAtomId>{1, 0, 2, 3}));
    EXPECT_EQ(stereo->stereoValue(), 3);

    const SubstructureSearchQuery& p = result.reaction->products()[0];
    EXPECT_EQ(equalValue<MassNumberConstraint>(atomOf(p, 0)), 13) << "mass difference +1";
    // Q is stored as an exclusion of carbon and hydrogen, so it shares mode 1 with the NOT list
    // above.
    EXPECT_EQ(elements(atomOf(p, 1)), (std::vector<int>{6, 1}));
    EXPECT_EQ(firstElementTypeConstraint(atomOf(p, 1))->matchMode(), 1);
    EXPECT_TRUE(elements(atomOf(p, 2)).empty());
    // The double bond 1=2 is marked either as well, but atom 1 has no second neighbour to fill the
    // first of the four places.
    EXPECT_TRUE(p.substructureConstraints().empty()) << "a terminal atom has no other neighbour";
    const auto& graph = p.graph();
    // Finds the type 8 bond by its source: vertex 1 is atom 2, the first atom given in bondLine(2,
    // 3, 8). Any bond is expressed as an empty list of types.
    for (const auto& edge : corvane::edgeRange(p))
        if (boost::source(edge, graph) == 1) {
            EXPECT_TRUE(graph[edge]->bondTypes().empty()) << "type 8 is any bond";
        }
}

TEST(RxnReader, V3000ComponentsAndTheirConstraints)
{
    // An atom line holds index, type, x, y, z and map number, then the keywords; a bond line holds
    // index, type and the two atoms. The bonds are 1-2, 1=3, 3=4 and 4-5. Atom 2 has an unquoted
    // NOT list, so its type contains a blank that must not be taken for the start of the
    // coordinates.
    const std::string text = "$RXN V3000\nv3\n\nnote\nM  V30 COUNTS 1 1\n"
                             "M  V30 BEGIN REACTANT\nM  V30 BEGIN CTAB\nM  V30 COUNTS 5 4 0 0 0\n"
                             "M  V30 BEGIN ATOM\n"
                             "M  V30 1 C 0 0 0 3 HCOUNT=2 CHG=1\n"
                             "M  V30 2 NOT [N,O] 1 0 0 0 HCOUNT=-1\n"
                             "M  V30 3 [C,N] 2 0 0 0 VAL=-1 MASS=15\n"
                             "M  V30 4 Cl 3 0 0 0\n"
                             "M  V30 5 C 4 0 0 0 VAL=3\n"
                             "M  V30 END ATOM\nM  V30 BEGIN BOND\n"
                             "M  V30 1 1 2 1\nM  V30 2 2 1 3\nM  V30 3 2 3 4 STBOX=1\n"
                             "M  V30 4 1 4 5 TOPO=2\n"
                             "M  V30 END BOND\nM  V30 END CTAB\nM  V30 END REACTANT\n"
                             "M  V30 BEGIN PRODUCT\nM  V30 BEGIN CTAB\nM  V30 COUNTS 1 0 0 0 0\n"
                             "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 3\nM  V30 END ATOM\n"
                             "M  V30 END CTAB\nM  V30 END PRODUCT\nM  END\n";
    std::string error;
    const RxnReadResult result = read(text, &error);
    ASSERT_TRUE(result.reaction) << error;
    EXPECT_EQ(result.comment, "note");
    const SubstructureSearchQuery& r = result.reaction->reactants()[0];
    ASSERT_EQ(corvane::vertexCount(r), 5u);
    EXPECT_EQ(corvane::edgeCount(r), 4u);
    // In V2000 the hydrogen field is one above the count, so code 1 gave 0; here HCOUNT=2 gives 2.
    EXPECT_EQ(equalValue<HydrogenCountConstraint>(atomOf(r, 0)), 2) << "V3000 counts are plain";
    EXPECT_EQ(equalValue<HydrogenCountConstraint>(atomOf(r, 1)), 0) << "-1 is none";
    EXPECT_EQ(equalValue<FormalChargeConstraint>(atomOf(r, 0)), 1);
    EXPECT_EQ(elements(atomOf(r, 1)), (std::vector<int>{7, 8}));
    EXPECT_EQ(firstElementTypeConstraint(atomOf(r, 1))->matchMode(), 1);
    EXPECT_EQ(elements(atomOf(r, 2)), (std::vector<int>{6, 7}));
    EXPECT_EQ(firstElementTypeConstraint(atomOf(r, 2))->matchMode(), 0);
    // VAL=-1 on atom 3 stands for a valence of zero, in the same way as HCOUNT=-1 above, while
    // VAL=3 on atom 5 is taken as it is.
    EXPECT_EQ(equalValue<AtomValenceConstraint>(atomOf(r, 2)), 0) << "VAL= is total valence";
    EXPECT_EQ(equalValue<AtomValenceConstraint>(atomOf(r, 4)), 3);
    // VAL must not turn into a limit on the number of bonds, which is a separate constraint type.
    EXPECT_EQ(equalValue<BondCountConstraint>(atomOf(r, 4)), std::nullopt);
    EXPECT_EQ(equalValue<MassNumberConstraint>(atomOf(r, 2)), 15);
    EXPECT_EQ(elements(atomOf(r, 3)), (std::vector<int>{17}));
    EXPECT_EQ(corvane::reactionMapId(atomOf(r, 0)).value, 3u);
    // Bond 3=4 also has a further neighbour on both sides, atoms 1 and 5, so a lack of neighbours
    // is not why it yields no constraint.
    ASSERT_EQ(r.substructureConstraints().size(), 1u) << "1=3 without STBOX, not 3=4";
    EXPECT_EQ(r.substructureConstraints()[0]->atomIds(), (std::vector<QueryAtomId>{1, 0, 2, 3}));
    // The same number as on reactant atom 1, so the pair stays linked across the two sides.
    EXPECT_EQ(corvane::reactionMapId(atomOf(result.reaction->products()[0], 0)).value, 3u);

    // No bond block: the atoms only.
    const std::string atomsOnly =
        "$RXN V3000\n\n\n\nM  V30 COUNTS 1 0\nM  V30 BEGIN REACTANT\nM  V30 BEGIN CTAB\n"
        "M  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 O 0 0 0 0\n"
        "M  V30 END ATOM\nM  V30 END CTAB\nM  V30 END REACTANT\nM  END\n";
    const RxnReadResult bare = read(atomsOnly);
    ASSERT_TRUE(bare.reaction);
    EXPECT_EQ(corvane::vertexCount(bare.reaction->reactants()[0]), 2u);
    EXPECT_EQ(corvane::edgeCount(bare.reaction->reactants()[0]), 0u);
}

TEST(RxnReader, QuotedV3000AtomTypes)
{
    // NOT stands inside the quotes, once with a blank before the bracket and once without. The
    // coordinates are distinct and not zero, so a blank inside the quotes that split the type
    // would show up as shifted fields.
    const std::string text = "$RXN V3000\n\n\n\nM  V30 COUNTS 1 0\nM  V30 BEGIN REACTANT\n"
                             "M  V30 BEGIN CTAB\nM  V30 COUNTS 3 0 0 0 0\nM  V30 BEGIN ATOM\n"
                             "M  V30 1 \"NOT [N,O]\" 1.5 2.5 0 0\n"
                             "M  V30 2 \"[C,S]\" 3.5 4.5 0 2\n"
                             "M  V30 3 \"NOT[Cl,Br]\" -1 -2 0 0\n"
                             "M  V30 END ATOM\nM  V30 END CTAB\nM  V30 END REACTANT\nM  END\n";
    std::string error;
    const RxnReadResult result = read(text, &error);
    ASSERT_TRUE(result.reaction) << error;
    const SubstructureSearchQuery& r = result.reaction->reactants()[0];
    ASSERT_EQ(corvane::vertexCount(r), 3u);
    struct Expected
    {
        std::vector<int> elements;
        int matchMode;
        float x;
        float y;
    };
    // Values such as 1.5 and -2 are exact in binary floating point, so plain equality is enough
    // for the positions.
    const Expected expected[] = {
        {{7, 8}, 1, 1.5f, 2.5f}, {{6, 16}, 0, 3.5f, 4.5f}, {{17, 35}, 1, -1.0f, -2.0f}};
    for (std::size_t vertex = 0; vertex < 3; ++vertex) {
        SCOPED_TRACE(vertex);
        const QueryAtom& atom = atomOf(r, vertex);
        EXPECT_EQ(elements(atom), expected[vertex].elements);
        EXPECT_EQ(firstElementTypeConstraint(atom)->matchMode(), expected[vertex].matchMode);
        EXPECT_EQ(atom.position().x(), expected[vertex].x);
        EXPECT_EQ(atom.position().y(), expected[vertex].y);
    }
    // The map number follows the coordinates, so it too proves that the quoted type was consumed
    // as one field.
    EXPECT_EQ(corvane::reactionMapId(atomOf(r, 1)).value, 2u);
}

TEST(RxnReader, BadInputGivesTheErrorTextAndNoReaction)
{
    // Announces three atoms but supplies two, and stops after the atom block so that a case can
    // add its own bond block. A bond to atom 3 thus fits the announced count but not the atoms
    // read, and has to fail.
    const std::string v3000Head = "$RXN V3000\n\n\n\nM  V30 COUNTS 1 0\nM  V30 BEGIN REACTANT\n"
                                  "M  V30 BEGIN CTAB\nM  V30 COUNTS 3 1 0 0 0\nM  V30 BEGIN ATOM\n"
                                  "M  V30 1 C 0 0 0 0\nM  V30 2 C 0 0 0 0\nM  V30 END ATOM\n";
    struct Case
    {
        const char* name;
        std::string text;
        const char* error;
    };
    // Faults in the header or the counts give the general stream error; faults in a component name
    // its side and its position, counted from 0. The counts line "999999" splits into 999 and 999,
    // so reading gets through the one block supplied and fails at reactant 1. In the case of the
    // list atom without its list, the product has a list line, which must not serve the reactant.
    const Case cases[] = {
        {"empty", "", "Not a valid RXN stream"},
        {"four lines", "$RXN\n\n\n", "Not a valid RXN stream"},
        {"no $RXN", "$MOL\n\n\n\n  1  1\n", "Not a valid RXN stream"},
        {"agent count", rxnV2000("  1  1  1", {methane, methane}), "Not a valid RXN stream"},
        {"carriage returns", "$RXN\r\n\r\n\r\n\r\n  1  1\r\n", "Not a valid RXN stream"},
        {"negative count", rxnV2000(" -1  1", {methane, methane}), "Not a valid RXN stream"},
        {"ten V3000 reactants", "$RXN V3000\n\n\n\nM  V30 COUNTS 10 1\n", "Not a valid RXN stream"},
        {"second reactant missing", rxnV2000("  2  1", {methane}),
         "Invalid specification for reactant 1"},
        {"product missing", rxnV2000("  1  1", {methane}), "Invalid specification for product 0"},
        {"huge counts", rxnV2000("999999", {methane}), "Invalid specification for reactant 1"},
        {"no $MOL line", rxnV2000("  1  0", {methane.substr(5)}),
         "Invalid specification for reactant 0"},
        {"no M  END", rxnV2000("  1  0", {methane.substr(0, methane.size() - 7)}),
         "Invalid specification for reactant 0"},
        {"short counts line",
         "$RXN\n\n\n\n  1  0\n$MOL\n\n\n\n  1  0  0  0  0  0  0  0  0  0999\nM  END\n",
         "Invalid specification for reactant 0"},
        {"bond to atom 3 of 2",
         rxnV2000("  1  0", {molBlock({atomLine("C"), atomLine("C")}, {bondLine(1, 3, 1)})}),
         "Invalid specification for reactant 0"},
        {"bond to itself", rxnV2000("  1  0", {molBlock({atomLine("C")}, {bondLine(1, 1, 1)})}),
         "Invalid specification for reactant 0"},
        {"list atom without its list",
         rxnV2000("  1  1", {molBlock({atomLine("L")}, {}),
                             molBlock({atomLine("L")}, {}, "M  ALS   1  1 F N   \n")}),
         "Invalid specification for reactant 0"},
        {"list line of blanks only",
         rxnV2000("  1  0", {molBlock({atomLine("L")}, {}, "M  ALS   1  2 F         \n")}),
         "Invalid specification for reactant 0"},
        {"two bonds between atoms 1 and 2",
         rxnV2000("  1  0", {molBlock({atomLine("C"), atomLine("C")},
                                      {bondLine(1, 2, 1), bondLine(2, 1, 2)})}),
         "Invalid specification for reactant 0"},
        {"V3000 two bonds between atoms 1 and 2",
         v3000Head + "M  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 2 1 1 2\nM  V30 END BOND\n"
                     "M  V30 END CTAB\n",
         "Invalid specification for reactant 0"},
        {"V3000 without END CTAB", v3000Head, "Invalid specification for reactant 0"},
        {"V3000 bond beyond the atoms read",
         v3000Head + "M  V30 BEGIN BOND\nM  V30 1 1 1 3\nM  V30 END BOND\nM  V30 END CTAB\n",
         "Invalid specification for reactant 0"},
        {"V3000 short atom line",
         "$RXN V3000\n\n\n\nM  V30 COUNTS 1 0\nM  V30 BEGIN CTAB\nM  V30 COUNTS 1 0 0 0 0\n"
         "M  V30 BEGIN ATOM\nM  V30 1 C 0 0\nM  V30 END ATOM\nM  V30 END CTAB\n",
         "Invalid specification for reactant 0"},
        {"V3000 hostile atom count",
         "$RXN V3000\n\n\n\nM  V30 COUNTS 1 0\nM  V30 BEGIN CTAB\n"
         "M  V30 COUNTS 1000000000 -5 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\n"
         "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\nM  V30 END CTAB\n",
         "Invalid specification for reactant 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const RxnReadResult result = read(c.text, &error);
        EXPECT_FALSE(result.reaction);
        // Many of these texts have a proper name and comment line, so the empty strings show that
        // a failed read returns nothing of the header.
        EXPECT_EQ(result.name, "");
        EXPECT_EQ(result.comment, "");
        EXPECT_EQ(error, c.error);
    }
}

TEST(RxnReader, FilesWithCarriageReturnsReadFromAPath)
{
    const std::string text = rxnV2000("  1  1", {methane, methane});
    // Turns each line feed into a carriage return and line feed pair, so the file has the same
    // content as the text apart from its line ends.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "varnex_rxn_reader_crlf.rxn";
    // Binary mode keeps the platform from translating the line ends again. The stream is a
    // temporary, so the file is flushed and closed at the end of this statement, before it is
    // read.
    std::ofstream(path, std::ios::binary) << crlf;

    RxnReader reader;
    const RxnReadResult result = reader.readRxnFile(path);
    ASSERT_TRUE(result.reaction) << reader.errorMessage();
    // An exact match, so the carriage return must not remain at the end of the name.
    EXPECT_EQ(result.name, "name");
    EXPECT_EQ(result.reaction->atoms().size(), 2u);
    std::string error;
    // The same bytes are rejected when they come through a stream, so the line ends are dealt with
    // on the path route and not in readRxn.
    EXPECT_FALSE(read(crlf, &error).reaction) << "the text form keeps line feeds only";
    EXPECT_EQ(error, "Not a valid RXN stream");
    std::filesystem::remove(path);

    // Uses the reader that has just succeeded, so its message must be set anew by this failure.
    // The message contains the path as it was given.
    const RxnReadResult missing = reader.readRxnFile("/nonexistent/reaction.rxn");
    EXPECT_FALSE(missing.reaction);
    EXPECT_EQ(reader.errorMessage(), "Could not open file /nonexistent/reaction.rxn");
}
