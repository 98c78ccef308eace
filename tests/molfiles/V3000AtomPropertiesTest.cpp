// The two V3000 readers (molecules for pictures, queries for reaction components) take the
// atom-line properties by one table. Each atom line below is read by RDKit as the reference
// and by both readers: where RDKit reads the line, both take its charge and mass as RDKit does;
// where RDKit refuses it, both refuse the record, so that nothing is read with a value lost.

#include "EqualConstraintValue.h"

#include "chemistry/Atom.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/QueryCtabReader.h"
#include "molfiles/V3000AtomProperties.h"
#include "query/AtomConstraints.h"
#include "query/Conditions.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

// RDKit's molfile parser (2022.09) leaks the molecule it was building when it throws on a bad
// record; the leak checker of the sanitizer build is told to pass over that library's leaks only.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libRDKitFileParsers\n";
}

namespace {

std::string molfileWithAtomLine(const std::string& atomLine)
{
    return "\n  test\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n"
           "M  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\n" +
           atomLine +
           "\nM  V30 2 O 1 0 0 0\nM  V30 END ATOM\nM  V30 BEGIN BOND\n"
           "M  V30 1 1 1 2\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n";
}

/// Charge and mass number (0 for none) of the first atom as a reader gives them.
struct AtomReading
{
    int charge = 0;
    int mass = 0;

    bool operator==(const AtomReading&) const = default;
};

std::optional<AtomReading> rdkitReading(const std::string& molfile)
{
    try {
        const std::unique_ptr<RDKit::RWMol> molecule(RDKit::MolBlockToMol(molfile, false, false));
        if (!molecule || molecule->getNumAtoms() != 2)
            return std::nullopt;
        const RDKit::Atom* atom = molecule->getAtomWithIdx(0);
        return AtomReading{atom->getFormalCharge(), int(atom->getIsotope())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<AtomReading> moleculeReading(const std::string& molfile)
{
    MolfileReader reader;
    std::istringstream input(molfile);
    MolfileRecord record;
    reader.readRecord(record, input);
    const corvane::MoleculePtr molecule = record.molecule();
    if (!molecule || molecule->atomCount() != 2)
        return std::nullopt;
    const corvane::Atom& atom = *molecule->atoms().front();
    return AtomReading{atom.formalCharge(), atom.isotope().hasUnsetMass() ? 0 : atom.massNumber()};
}

using molfilestest::equalValue;

std::optional<AtomReading> queryReading(const std::string& molfile)
{
    QueryCtabReader reader;
    std::istringstream input(molfile.substr(molfile.find("M  V30 BEGIN CTAB")));
    reader.readV3000(input);
    const SubstructureSearchQueryPtr query = reader.query();
    if (!query || corvane::vertexCount(*query) != 2)
        return std::nullopt;
    const QueryAtom& atom = *corvane::graphVertex(*query, 0);
    return AtomReading{equalValue<FormalChargeConstraint>(atom),
                       equalValue<MassNumberConstraint>(atom)};
}

} // namespace

TEST(V3000AtomProperties, BothReadersReadAndRefuseTheAtomLinesRdkitReadsAndRefuses)
{
    const std::optional<AtomReading> refused;
    const struct
    {
        const char* line;
        std::optional<AtomReading> rdkit;
        /// Both readers; differs from RDKit's only where the note says why.
        std::optional<AtomReading> ours;
        const char* note = "";
    } cases[] = {
        {"M  V30 1 C 0 0 0 0", AtomReading{0, 0}, AtomReading{0, 0}},
        {"M  V30 1 C 0 0 0 0 CHG=1", AtomReading{1, 0}, AtomReading{1, 0}},
        {"M  V30 1 C 0 0 0 0 CHG=-15", AtomReading{-15, 0}, AtomReading{-15, 0}},
        {"M  V30 1 C 0 0 0 0 CHG=16", AtomReading{16, 0}, AtomReading{16, 0}},
        {"M  V30 1 C 0 0 0 0 CHG=-20", AtomReading{-20, 0}, AtomReading{-20, 0}},
        {"M  V30 1 C 0 0 0 0 CHG=+2", AtomReading{0, 0}, AtomReading{2, 0},
         "RDKit reads a number led by its sign as 0"},
        {"M  V30 1 C 0 0 0 0 CHG=", AtomReading{0, 0}, AtomReading{0, 0}},
        {"M  V30 1 C 0 0 0 0 CHG=abc", refused, refused},
        {"M  V30 1 C 0 0 0 0 CHG=2x", refused, refused},
        {"M  V30 1 C 0 0 0 0 CHG=1 CHG=2", AtomReading{2, 0}, AtomReading{2, 0}},
        {"M  V30 1 C 0 0 0 0 XCHG=3", AtomReading{0, 0}, AtomReading{0, 0}},
        {"M  V30 1 C 0 0 0 0 MASS=13", AtomReading{0, 13}, AtomReading{0, 13}},
        {"M  V30 1 C 0 0 0 0 MASS=0", AtomReading{0, 0}, AtomReading{0, 0}},
        {"M  V30 1 C 0 0 0 0 MASS=13.2", AtomReading{0, 13}, AtomReading{0, 13}},
        {"M  V30 1 C 0 0 0 0 MASS=999", AtomReading{0, 999}, AtomReading{0, 999}},
        {"M  V30 1 C 0 0 0 0 MASS=-1", refused, refused},
        {"M  V30 1 C 0 0 0 0 MASS=abc", refused, refused},
        {"M  V30 1 C 0 0 0 0 MASS=1200", AtomReading{0, 1200}, refused,
         "1000 and above is the model's unset mass number"},
        {"M  V30 1 C 0 0 0 0 CHG=-1 MASS=14", AtomReading{-1, 14}, AtomReading{-1, 14}},
        {"M  V30 1 C 0 0 0", refused, refused},
        {"M  V30 1 C 0 0", refused, refused},
        {"M  V30 1 C 0 0 0 0 FOO=3", AtomReading{0, 0}, AtomReading{0, 0}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.line);
        const std::string molfile = molfileWithAtomLine(each.line);
        EXPECT_EQ(rdkitReading(molfile), each.rdkit) << "RDKit's reading changed";
        EXPECT_EQ(moleculeReading(molfile), each.ours) << each.note;
        EXPECT_EQ(queryReading(molfile), each.ours) << each.note;
        if (*each.note == 0)
            EXPECT_EQ(each.ours, each.rdkit);
    }
}

TEST(V3000AtomProperties, CountsAndParitiesKeepTheirRulesInTheReaderThatTakesThem)
{
    // Hydrogen counts and valences are query values: -1 stands for none, 0 for unspecified,
    // and a count below -1 refuses the table. Molecules pass them over as RDKit does.
    const struct
    {
        const char* properties;
        bool queryReads;
        std::optional<int> hydrogens;
        std::optional<int> valence;
    } cases[] = {
        {"HCOUNT=2", true, 2, std::nullopt},
        {"HCOUNT=-1", true, 0, std::nullopt},
        {"HCOUNT=0", true, std::nullopt, {}},
        {"HCOUNT=-2", false, {}, {}},
        {"VAL=3", true, std::nullopt, 3},
        {"VAL=-1", true, std::nullopt, 0},
        {"VAL=x", false, {}, {}},
        {"CFG=abc", true, std::nullopt, std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.properties);
        std::vector<std::string> tokens = {"M", "V30", "1", "C", "0", "0", "0", "0"};
        tokens.emplace_back(each.properties);
        QueryAtomValues query;
        ASSERT_EQ(readV3000AtomProperties(tokens, query), each.queryReads);
        if (each.queryReads) {
            EXPECT_EQ(query.hydrogens, each.hydrogens);
            EXPECT_EQ(query.valence, each.valence);
        }
        corvane::Atom atom("C");
        MoleculeAtomValues molecule(atom);
        const bool isParity = std::string(each.properties).starts_with("CFG");
        EXPECT_EQ(readV3000AtomProperties(tokens, molecule), !isParity)
            << "molecules take parities only";
    }
}

TEST(V3000AtomProperties, EveryRowIsTakenBySomeReader)
{
    for (const V3000AtomProperty& row : v3000AtomProperties()) {
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(row.toMolecule != V3000AtomProperty::ToMolecule(takenByNoMolecule) ||
                    row.toQuery != V3000AtomProperty::ToQuery(takenByNoQuery));
    }
}
