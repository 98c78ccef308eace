// Archive texts from outside that are refused part way: every object read before the refusal is
// freed. Its own executable, so that no leak suppression of another test hides a leak here.

#include "../ArchiveText.h"
#include "MoleculeFromSmiles.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryGraphOperations.h"
#include "query/QueryStorage.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr auto C = static_cast<corvane::ElementType>(6);
constexpr auto N = static_cast<corvane::ElementType>(7);

using varnextest::saveText;

using varnextest::moleculeSnapshot;

} // namespace

TEST(RefusedArchiveLeaks, RefusedArchivesLeaveNothingBehind)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check needs the sanitizer build";
#else
    // A query whose atoms hold element, combined and recursive constraints, and a molecule.
    const corvane::MoleculePtr molecule = matchingtest::moleculeFromSmiles("CC(=O)N1CCCC1");
    ASSERT_TRUE(molecule);
    SubstructureSearchQuery query(*molecule, QueryBuildOption::ElementType |
                                                 QueryBuildOption::HydrogenCount |
                                                 QueryBuildOption::BondCount);
    auto combined = boost::make_shared<CombinedAtomConstraint>();
    combined->addConstraint(boost::make_shared<ElementTypeConstraint>(C));
    combined->addConstraintWithOperator(chemistry::Or,
                                        boost::make_shared<ElementTypeConstraint>(N));
    auto inner = boost::make_shared<SubstructureSearchQuery>(
        *matchingtest::moleculeFromSmiles("C=O"), QueryBuildOption::ElementType);
    const auto& graph = query.graph();
    corvane::graphVertex(graph, 0)->addConstraint(combined);
    corvane::graphVertex(graph, 1)->addConstraint(
        boost::make_shared<RecursiveAtomConstraint>(inner));
    const std::string queryText = saveText(query);
    const std::string moleculeText = moleculeSnapshot(*molecule);
    ASSERT_TRUE(queryFromArchiveText(queryText));

    // Cut at every token and with every token made unreadable: each fails at another depth.
    int refused = 0;
    const auto damage = [&refused](const std::string& text, auto load) {
        for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1))
            for (const std::string& damaged :
                 {text.substr(0, at), text.substr(0, at + 1) + "x" + text.substr(at + 1)})
                refused += load(damaged) ? 0 : 1;
    };
    damage(queryText, [](const std::string& text) { return bool(queryFromArchiveText(text)); });
    damage(moleculeText, [](const std::string& text) {
        return bool(corvane::MoleculeText::toMolecule(corvane::MoleculeText(text, 0)));
    });
    EXPECT_GT(refused, 100);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "objects of refused archives leaked";
#endif
}
