// Every constraint class of the query model's lists, by its default instance: it has a help text,
// and SMARTS either writes it so that reading the text back gives the same query, or reports it
// as dropped. A class added to the lists is checked here without a new case.

#include "../query/MoleculeFromSmiles.h"

#include "smarts/ConstraintHelpTexts.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include "chemistry/ByteStream.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/RingPerception.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/ConstraintClasses.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// The classes and records of a constraint list with its operators.
template <class List, class Logic> std::string recordOf(const List& constraints, const Logic& logic)
{
    std::string bytes;
    corvane::ByteStreamWriter writer(bytes);
    for (const auto& constraint : constraints) {
        writer.writeByte(static_cast<std::uint8_t>(constraint->typeCode()));
        constraint->write(writer);
    }
    for (const auto op : logic.operators())
        writer.writeByte(static_cast<std::uint8_t>(op));
    return bytes;
}

std::string atomRecord(const SubstructureSearchQuery& query)
{
    const QueryAtom& atom = *query.graph()[0];
    return recordOf(atom.constraints(), atom.logicCombination());
}

std::string bondRecord(const SubstructureSearchQuery& query)
{
    const auto& graph = query.graph();
    const QueryBond& bond = *graph[boost::edge(0, 1, graph).first];
    return recordOf(bond.constraints(), bond.logicCombination());
}

/// Two atoms and their bond; the atom constraint alone on the first atom, the bond constraint
/// alone on the bond (a single bond without one).
SubstructureSearchQuery pairWith(const AtomConstraintPtr& atomConstraint,
                                 const BondConstraintPtr& bondConstraint)
{
    SubstructureSearchQuery query;
    auto first = boost::make_shared<QueryAtom>();
    if (atomConstraint)
        first->addConstraint(atomConstraint);
    else
        first->addConstraint(boost::make_shared<ElementTypeConstraint>(corvane::ElementType(6)));
    const auto a = query.addAtom(first);
    const auto b = query.addAtom(boost::make_shared<QueryAtom>(corvane::ElementType(6)));
    auto bond = boost::make_shared<QueryBond>();
    bond->addConstraintWithOperator(
        chemistry::HighPrecedenceAnd,
        bondConstraint ? bondConstraint
                       : boost::make_shared<BondTypeConstraint>(corvane::Bond::Single));
    query.addBond(a, b, bond);
    return query;
}

/// Real molecules for comparing what two queries match: rings, charges, isotopes, hydrogens.
const std::vector<corvane::MoleculePtr>& probeMolecules()
{
    static const std::vector<corvane::MoleculePtr> molecules = [] {
        std::vector<corvane::MoleculePtr> made;
        for (const char* smiles : {"CC(=O)Oc1ccccc1C(=O)O", "C[N+](C)(C)CC[O-]", "[2H]C([2H])Cl",
                                   "C1CC2CCC1C2", "[13CH4]", "N#CC=C"}) {
            made.push_back(matchingtest::moleculeFromSmiles(smiles));
            corvane::perceiveRings(*made.back(), true);
            corvane::markRingBonds(*made.back());
        }
        return made;
    }();
    return molecules;
}

/// For each probe atom (bond), whether the tested atom (bond) of the query matches it.
std::string atomMatches(const SubstructureSearchQuery& query)
{
    std::string matched;
    for (const auto& molecule : probeMolecules())
        for (std::size_t vertex = 0; vertex < molecule->atomCount(); ++vertex)
            matched += query.graph()[0]->matches(vertex, *molecule) ? '1' : '0';
    return matched;
}

std::string bondMatches(const SubstructureSearchQuery& query)
{
    const auto& graph = query.graph();
    const QueryBond& bond = *graph[boost::edge(0, 1, graph).first];
    std::string matched;
    for (const auto& molecule : probeMolecules())
        for (const auto& edge : corvane::edgeRange(*molecule))
            matched += bond.matches(edge, *molecule) ? '1' : '0';
    return matched;
}

/// Default instances that SMARTS has one form for, read back as another constraint of the same
/// meaning: "*" for any atom or element, "~" for any bond type, "$(*)" for a recursive query
/// that holds none.
bool readsBackInAnotherForm(const std::string& key)
{
    for (const char* other :
         {"AnyAtomConstraint", "ElementTypeConstraint", "CombinedAtomConstraint",
          "RecursiveAtomConstraint", "BondTypeConstraint"})
        if (key == other)
            return true;
    return false;
}

/// Written SMARTS reads back to the same constraints of the tested atom or bond (or, for the
/// forms above, to ones that match the same), and is written the same again (those forms: from
/// their first reading on); what the writer cannot write it reports.
void expectSmartsKeepsOrReports(const std::string& key, const SubstructureSearchQuery& query,
                                std::string (*record)(const SubstructureSearchQuery&),
                                std::string (*matches)(const SubstructureSearchQuery&))
{
    SCOPED_TRACE(key);
    SmartsWriter writer;
    const std::string text = writer.querySmarts(query);
    if (writer.hasDroppedConstraints())
        return;
    ASSERT_FALSE(text.empty());
    const auto read = parseSmartsQuery(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(matches(*read), matches(query)) << text;
    SmartsWriter again;
    const std::string second = again.querySmarts(*read);
    if (!readsBackInAnotherForm(key)) {
        EXPECT_EQ(record(*read), record(query)) << text;
        EXPECT_EQ(second, text);
    } else {
        // The other form is kept from then on.
        const auto secondRead = parseSmartsQuery(second);
        ASSERT_TRUE(secondRead) << second;
        SmartsWriter third;
        EXPECT_EQ(third.querySmarts(*secondRead), second);
    }
}

/// Defaults with nothing to describe: an empty combined constraint, a recursive one without a
/// query, and the wedge type, which the help texts leave out.
bool hasNoHelpText(const std::string& key)
{
    return key == "CombinedAtomConstraint" || key == "RecursiveAtomConstraint" ||
           key == "BondWedgeTypeConstraint";
}

template <class Class> void expectAtomClassWritten(const char* key)
{
    SCOPED_TRACE(key);
    const AtomConstraintPtr made = boost::make_shared<Class>();
    QueryAtom atom;
    atom.addConstraint(made);
    EXPECT_EQ(queryAtomHelpText(atom).empty(), hasNoHelpText(key));
    expectSmartsKeepsOrReports(key, pairWith(made, nullptr), atomRecord, atomMatches);
}

template <class Class> void expectBondClassWritten(const char* key)
{
    SCOPED_TRACE(key);
    const BondConstraintPtr made = boost::make_shared<Class>();
    QueryBond bond;
    bond.addConstraintWithOperator(chemistry::HighPrecedenceAnd, made);
    EXPECT_EQ(queryBondHelpText(bond).empty(), hasNoHelpText(key));
    expectSmartsKeepsOrReports(key, pairWith(nullptr, made), bondRecord, bondMatches);
}

} // namespace

TEST(ConstraintClassList, EveryDefaultInstanceHasHelpTextAndSurvivesSmarts)
{
#define VARNEX_CHECK_ATOM_CLASS(Class, Code, Key) expectAtomClassWritten<Class>(Key);
    VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_CHECK_ATOM_CLASS)
#undef VARNEX_CHECK_ATOM_CLASS
#define VARNEX_CHECK_BOND_CLASS(Class, Code, Key) expectBondClassWritten<Class>(Key);
    VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_CHECK_BOND_CLASS)
#undef VARNEX_CHECK_BOND_CLASS
}

// A combined constraint without members matches every atom, and none when negated: it is written
// as "*" or "!*", never as an empty bracket atom that no reader takes.
TEST(ConstraintClassList, EmptyCombinedConstraintsAreWrittenAsAnyAtom)
{
    for (const int matchMode : {0, 1}) {
        SCOPED_TRACE(matchMode);
        auto empty = boost::make_shared<CombinedAtomConstraint>();
        empty->setMatchMode(matchMode);
        const auto query = pairWith(empty, nullptr);
        SmartsWriter writer;
        EXPECT_EQ(writer.querySmarts(query), matchMode == 0 ? "[*]-[#6]" : "[!*]-[#6]");
        expectSmartsKeepsOrReports("CombinedAtomConstraint", query, atomRecord, atomMatches);
    }
}
