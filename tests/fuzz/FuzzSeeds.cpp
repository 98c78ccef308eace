/*
 * Supplies the fuzz programs with seeds taken from real data and with the checks they share.
 * Molecules are read from the SD file; queries are built from those molecules, with one more put
 * together by hand to nest constraints. A molecule can also be turned into archive text, both for
 * seeds and for writing back what was read. A broken rule ends in fail, which aborts the process,
 * so the checks return only when the molecule holds together.
 */
#include "FuzzSeeds.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "molfiles/MolfileReader.h"
#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryGraphOperations.h"

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace fuzz {

// May return fewer than count, or none, when the file ends early or does not open. Records without
// a molecule are skipped and do not count.
std::vector<corvane::MoleculePtr> realMolecules(std::size_t count)
{
    std::ifstream input(sdFile);
    MolfileReader reader;
    std::vector<corvane::MoleculePtr> molecules;
    while (molecules.size() < count && input) {
        MolfileRecord record;
        reader.readRecord(record, input);
        if (record.molecule())
            molecules.push_back(record.molecule());
    }
    return molecules;
}

// The three option sets are used in turn: molecules 0, 1, 2, 3 get sets 0, 1, 2, 0. The hand-built
// query comes last and is added whatever count is, so realQueries(3) returns up to four.
std::vector<SubstructureSearchQueryPtr> realQueries(std::size_t count)
{
    using namespace QueryBuildOption;
    const QueryBuildOptions optionSets[] = {
        ElementType,
        ElementType | HydrogenCount | BondCount | BondCyclicity,
        ElementType | TetrahedralStereo | EZLabel | BondWedge | AttachmentAtoms,
    };
    std::vector<SubstructureSearchQueryPtr> queries;
    std::size_t index = 0;
    for (const auto& molecule : realMolecules(count))
        queries.push_back(
            boost::make_shared<SubstructureSearchQuery>(*molecule, optionSets[index++ % 3]));

    // not (C or (N and aromatic)), and bonded to an oxygen.
    constexpr auto C = static_cast<corvane::ElementType>(6);
    constexpr auto N = static_cast<corvane::ElementType>(7);
    constexpr auto O = static_cast<corvane::ElementType>(8);
    auto inner = boost::make_shared<CombinedAtomConstraint>();
    inner->addConstraint(boost::make_shared<ElementTypeConstraint>(N));
    inner->addConstraint(boost::make_shared<AtomAromaticityConstraint>(0));
    auto outer = boost::make_shared<CombinedAtomConstraint>();
    outer->addConstraint(boost::make_shared<ElementTypeConstraint>(C));
    outer->addConstraintWithOperator(chemistry::Or, inner);
    outer->setMatchMode(1);
    // A whole query that becomes part of a constraint below, so an archive of the outer query has
    // another query inside it. Its atom 0 has no constraint of its own and atom 1 is the oxygen;
    // both are added before the bond that names them by index.
    auto oxygen = boost::make_shared<SubstructureSearchQuery>();
    oxygen->addAtom(boost::make_shared<QueryAtom>());
    oxygen->addAtomOfElement(O);
    oxygen->addBondOfType(0, 1, corvane::Bond::Single);
    auto query = boost::make_shared<SubstructureSearchQuery>();
    auto first = boost::make_shared<QueryAtom>(C);
    first->setLabel("C*");
    first->addConstraintWithOperator(chemistry::Or, outer);
    first->addConstraintWithOperator(chemistry::LowPrecedenceAnd,
                                     boost::make_shared<RecursiveAtomConstraint>(oxygen));
    query->addAtom(first);
    query->addAtomOfElement(N);
    query->addBondOfType(0, 1, corvane::Bond::Double);
    queries.push_back(query);
    return queries;
}

std::string moleculeSnapshot(const corvane::Molecule& molecule)
{
    std::ostringstream text;
    {
        // The inner block destroys the archive before the text is taken, because a Boost text
        // archive finishes its output only in its destructor.
        boost::archive::text_oarchive archive(text);
        // The number precedes the molecule in the text, so whatever loads the text has to take it
        // first.
        const int kind = 2;
        archive << kind;
        archive << molecule;
    }
    return text.str();
}

// An abort cannot be caught, so no catch block in a caller can mistake a failed check for refused
// input, and the fuzzer sees a crash.
void fail(const std::string& what)
{
    std::cerr << "fuzz: " << what << std::endl;
    std::abort();
}

// The order matters: bond ends are compared with the atom count first, and stereo centres are
// tested last, when every atom and bond is known to be present.
void requireConsistent(const corvane::Molecule& molecule, bool selfLoopsAllowed)
{
    const auto& graph = molecule.graph();
    for (const auto& edge : corvane::edgeRange(molecule)) {
        const auto source = boost::source(edge, graph);
        const auto target = boost::target(edge, graph);
        if (source >= molecule.atomCount() || target >= molecule.atomCount())
            fail("bond end beyond the atoms");
        if (source == target && !selfLoopsAllowed)
            fail("bond from an atom to itself");
        if (!graph[edge])
            fail("empty bond");
    }
    // Covers atoms without bonds too, which the loop over edges never reaches.
    for (std::size_t vertex = 0; vertex < molecule.atomCount(); ++vertex)
        if (!graph[vertex])
            fail("empty atom");
    for (const auto& centre : molecule.stereoCentres())
        if (!centre.isValidFor(molecule))
            fail("stereo centre that does not fit the molecule");
}

} // namespace fuzz
