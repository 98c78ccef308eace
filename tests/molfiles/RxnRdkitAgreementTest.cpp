// Agreement with RDKit as an independent reader: RXN files that RDKit wrote (tests/molfiles/data)
// and labelled, charged molfiles that RDKit writes.

#include "molfiles/GenericReaction.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileWriter.h"
#include "molfiles/RxnReader.h"
#include "molfiles/ToolkitConversion.h"

#include "chemistry/Annotations.h"
#include "chemistry/Atom.h"
#include "query/Conditions.h"

#include <GraphMol/ChemReactions/Reaction.h>
#include <GraphMol/ChemReactions/ReactionParser.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the same text with RDKit and with the project's own readers and compares the two results
// atom by atom. Components and atoms are paired purely by index, so the checks hold only while
// both sides keep the same order, and sizes are asserted first for that reason. The small helpers
// reduce a query atom to a plain charge or map number that can stand beside RDKit's value. The
// last test starts from a SMILES instead of a fixture and also sends the record through the writer
// and back into RDKit.
const std::string dataFolder = VARNEX_TEST_DATA;

// A new file with an atom list must keep to two elements, since the first test expects size 2 for
// a list atom. The mapped files are named again in the autoMap test, which does not walk this
// array.
const char* const fixtures[] = {
    "esterification_mapped_v2000.rxn", "esterification_mapped_v3000.rxn",
    "amide_mapped_v2000.rxn",          "amide_unmapped_v3000.rxn",
    "suzuki_mapped_v3000.rxn",         "suzuki_unmapped_v2000.rxn",
    "query_lists_charges_v2000.rxn",   "query_lists_charges_v3000.rxn",
};

// RDKit hands back a raw pointer that the caller owns; wrapping it at once also frees it when an
// ASSERT leaves the test early.
std::unique_ptr<RDKit::ChemicalReaction> rdkitReaction(const std::string& path)
{
    return std::unique_ptr<RDKit::ChemicalReaction>(RDKit::RxnFileToChemicalReaction(path));
}

/// The RDKit templates, reactants then products.
std::vector<RDKit::ROMOL_SPTR> templates(const RDKit::ChemicalReaction& reaction)
{
    // A copy, so that appending the products leaves the reaction as it was. The order has to match
    // components(), because the tests use one index for both.
    std::vector<RDKit::ROMOL_SPTR> all(reaction.getReactants());
    all.insert(all.end(), reaction.getProducts().begin(), reaction.getProducts().end());
    return all;
}

// Empty when the atom has no charge constraint with an equality condition, which is not the same
// as a constraint of 0. Charge constraints with another kind of condition are passed over and the
// search goes on.
std::optional<int> chargeOf(const QueryAtom& atom)
{
    for (const AtomConstraintPtr& constraint : atom.constraints())
        if (const auto charge = boost::dynamic_pointer_cast<FormalChargeConstraint>(constraint))
            if (const auto equal =
                    boost::dynamic_pointer_cast<Conditions::EqualTo<int>>(charge->condition()))
                return equal->value();
    return std::nullopt;
}

// 0 stands for unmapped, as in RDKit's getAtomMapNum, so the two values compare directly.
unsigned int mapOf(const QueryAtom& atom)
{
    return corvane::hasReactionMapId(atom) ? corvane::reactionMapId(atom).value : 0;
}

std::shared_ptr<GenericReaction> ourReaction(const std::string& path)
{
    RxnReader reader;
    const RxnReadResult result = reader.readRxnFile(path);
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A failed read
    // therefore still returns null, and the callers assert on the pointer before using it.
    EXPECT_TRUE(result.reaction) << path << ": " << reader.errorMessage();
    return result.reaction;
}

} // namespace

TEST(RxnRdkitAgreement, ComponentsAtomsChargesListsAndMapsAsRdkitReadsThem)
{
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        const std::string path = dataFolder + "/" + name;
        const auto reference = rdkitReaction(path);
        ASSERT_TRUE(reference);
        const auto ours = ourReaction(path);
        ASSERT_TRUE(ours);
        // Fatal, because expected[index] below is read at positions that come from components.
        ASSERT_EQ(ours->reactants().size(), reference->getNumReactantTemplates());
        ASSERT_EQ(ours->products().size(), reference->getNumProductTemplates());
        const std::vector<SubstructureSearchQuery*> components = ours->components();
        const std::vector<RDKit::ROMOL_SPTR> expected = templates(*reference);
        for (std::size_t index = 0; index < components.size(); ++index) {
            SCOPED_TRACE("component " + std::to_string(index));
            const SubstructureSearchQuery& component = *components[index];
            const RDKit::ROMol& molecule = *expected[index];
            // Fatal as well, since graphVertex is called with RDKit's atom index. Bonds are
            // counted but not paired, so a wrong bond count lets the atom checks go on.
            ASSERT_EQ(corvane::vertexCount(component), molecule.getNumAtoms());
            EXPECT_EQ(corvane::edgeCount(component), molecule.getNumBonds());
            for (const RDKit::Atom* atom : molecule.atoms()) {
                SCOPED_TRACE("atom " + std::to_string(atom->getIdx()));
                const QueryAtom& our = *corvane::graphVertex(component, atom->getIdx());
                EXPECT_EQ(mapOf(our), static_cast<unsigned int>(atom->getAtomMapNum()));
                if (atom->getFormalCharge() != 0)
                    EXPECT_EQ(chargeOf(our), atom->getFormalCharge());
                else
                    EXPECT_NE(chargeOf(our).value_or(0), 1) << "no charge RDKit does not see";
                const std::vector<corvane::ElementType> elements = elementTypeList(our, 0);
                // RDKit describes an atom list as AtomOr. One atomic number cannot represent the
                // list, so the number of elements is checked instead. Atoms with atomic number 0
                // and no list get no element check.
                if (atom->hasQuery() && atom->getQuery()->getDescription() == "AtomOr") {
                    EXPECT_EQ(elements.size(), 2u) << "the fixtures' lists are [C,N]";
                } else if (atom->getAtomicNum() > 0) {
                    ASSERT_EQ(elements.size(), 1u);
                    EXPECT_EQ(static_cast<int>(elements[0]), atom->getAtomicNum());
                }
            }
        }
    }
}

TEST(RxnRdkitAgreement, AutoMapMapsEveryAtomRdkitReadsAsMapped)
{
    // Unmapped fixtures do not belong here, because the test demands at least one atom that RDKit
    // reads as mapped.
    for (const char* name : {"esterification_mapped_v2000.rxn", "esterification_mapped_v3000.rxn",
                             "amide_mapped_v2000.rxn", "suzuki_mapped_v3000.rxn"}) {
        SCOPED_TRACE(name);
        const std::string path = dataFolder + "/" + name;
        const auto reference = rdkitReaction(path);
        ASSERT_TRUE(reference);
        const auto ours = ourReaction(path);
        ASSERT_TRUE(ours);
        ours->autoMap();
        const std::vector<SubstructureSearchQuery*> components = ours->components();
        const std::vector<RDKit::ROMOL_SPTR> expected = templates(*reference);
        std::size_t referenceMapped = 0;
        for (std::size_t index = 0; index < components.size(); ++index)
            for (const RDKit::Atom* atom : expected[index]->atoms()) {
                if (atom->getAtomMapNum() == 0)
                    continue;
                ++referenceMapped;
                // The number itself is not compared with RDKit's; what counts is that the atom has
                // one after autoMap.
                EXPECT_NE(mapOf(*corvane::graphVertex(*components[index], atom->getIdx())), 0u)
                    << "component " << index << " atom " << atom->getIdx();
            }
        // Without this the loop above would also pass on a file in which RDKit saw no map numbers.
        EXPECT_GT(referenceMapped, 0u);
        // A map number must join exactly two atoms. The fatal size check also guards the access to
        // group[0] and group[1].
        for (const auto& [number, group] : ours->atomsByMapNumber()) {
            ASSERT_EQ(group.size(), 2u) << number;
            EXPECT_TRUE(ours->canMapAtoms(group[0].get(), group[1].get()));
        }
    }
}

TEST(RxnRdkitAgreement, LabelledAndChargedRecordsThatRdkitWritesReadAndWriteBack)
{
    // Atom indices follow the SMILES: 0 is the 13C, 1 the deuterium, which RDKit keeps as an atom
    // because it is labelled, 2 the ammonium nitrogen, and so on up to 14.
    const std::unique_ptr<RDKit::RWMol> labelled(RDKit::SmilesToMol(
        "[13CH3][2H].[NH4+].[O-]C(=O)[18OH].[35Cl-].[CH2-][14C@@H](F)[N+](C)(C)C"));
    ASSERT_TRUE(labelled);
    // Returns void, so ASSERT_EQ is allowed inside; when it fails it leaves the lambda and not the
    // calling test.
    const auto expectAgreement = [](const RDKit::ROMol& reference, const corvane::Molecule& ours) {
        ASSERT_EQ(ours.atomCount(), reference.getNumAtoms());
        const auto atoms = ours.atoms();
        for (const RDKit::Atom* atom : reference.atoms()) {
            SCOPED_TRACE("atom " + std::to_string(atom->getIdx()));
            const corvane::Atom& our = *atoms[atom->getIdx()];
            EXPECT_EQ(our.atomicNumber(), atom->getAtomicNum());
            EXPECT_EQ(our.formalCharge(), atom->getFormalCharge());
            // RDKit reports isotope 0 for an unlabelled atom, so an unset mass is turned into 0
            // before comparing.
            const int isotope = our.isotope().hasUnsetMass() ? 0 : our.massNumber();
            EXPECT_EQ(isotope, static_cast<int>(atom->getIsotope()));
        }
    };
    for (bool v3000 : {false, true}) {
        SCOPED_TRACE(v3000 ? "V3000" : "V2000");
        const std::string block =
            v3000 ? RDKit::MolToV3KMolBlock(*labelled) : RDKit::MolToMolBlock(*labelled);

        MolfileReader reader; // default options, as the structure pictures use them
        // The record ends with the $$$$ separator here, while the second reader below meets the
        // end of the stream instead.
        std::istringstream input(block + "$$$$\n");
        MolfileRecord record;
        reader.readRecord(record, input);
        ASSERT_TRUE(record.molecule()) << block;
        expectAgreement(*labelled, *record.molecule());

        // The old behaviour stays available: no property block, no charges from it.
        if (!v3000) {
            MolfileReader old;
            old.setOptions(MolfileReader::ReadReactingCentres);
            std::istringstream again(block);
            MolfileRecord plain;
            old.readRecord(plain, again);
            ASSERT_TRUE(plain.molecule());
            // Atom 2 is the ammonium nitrogen, which is +1 in the SMILES.
            EXPECT_EQ(plain.molecule()->atoms()[2]->formalCharge(), 0);
        }

        // Both output versions are written for each input version, so V2000 to V3000 and the
        // reverse are covered too.
        for (int options : {0x31, 0x31 | MolfileWriter::WriteV3000}) {
            SCOPED_TRACE(options);
            MolfileWriter writer;
            writer.setOptions(options | MolfileWriter::KeepHydrogens);
            std::ostringstream output;
            writer.writeRecord(record, output, true);
            // The two false arguments turn off sanitizing and hydrogen removal, so RDKit returns
            // the atoms as written and the indices still line up.
            const std::unique_ptr<RDKit::RWMol> back(
                RDKit::MolBlockToMol(output.str(), false, false));
            ASSERT_TRUE(back) << output.str();
            // The written text is held against the record it came from, which was compared with
            // the SMILES molecule above, so a mismatch that appears only here comes from the
            // writing step.
            expectAgreement(*back, *record.molecule());
            EXPECT_TRUE(writer.droppedFeatures().empty());
        }

        const corvane::MoleculePtr toolkit = moleculeFromMolfile(block);
        ASSERT_TRUE(toolkit);
        std::vector<int> charges;
        std::vector<int> masses;
        // Unlabelled hydrogens are skipped, since the SMILES molecule has none as atoms. The
        // deuterium has its mass set and stays in.
        for (const corvane::AtomPtr& atom : toolkit->atoms())
            if (!corvane::isHydrogenAtom(atom) || !atom->isotope().hasUnsetMass()) {
                charges.push_back(atom->formalCharge());
                masses.push_back(atom->isotope().hasUnsetMass() ? 0 : atom->massNumber());
            }
        std::vector<int> expectedCharges;
        std::vector<int> expectedMasses;
        for (const RDKit::Atom* atom : labelled->atoms()) {
            expectedCharges.push_back(atom->getFormalCharge());
            expectedMasses.push_back(static_cast<int>(atom->getIsotope()));
        }
        // Comparing whole vectors also catches a missing or extra atom, because their lengths
        // would differ.
        EXPECT_EQ(charges, expectedCharges) << "the toolkit path";
        EXPECT_EQ(masses, expectedMasses);
    }
}
