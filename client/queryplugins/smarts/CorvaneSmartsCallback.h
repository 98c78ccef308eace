#pragma once

// Parser callback that builds a substructure query from the reports of the SMARTS parser.

#include "query/LogicCombination.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class QueryAtom;
class QueryBond;
class SubstructureSearchQuery;

/// A bond written with "/" or "\" (or their "?" forms), between two atoms of one level.
struct BondDirectionRecord
{
    int source = 0;
    int target = 0;
    bool up = false;
    bool down = false;
    bool orUnspecified = false;
};

/// One chirality primitive of a bracket atom.
struct ChiralityRecord
{
    std::int64_t atom = -1; ///< vertex index; -1 while the bracket atom is being read
    chemistry::AndOrOperatorType logicOperator = chemistry::HighPrecedenceAnd;
    int value = 0; ///< 1 "@@", 2 "@"
    bool orUnspecified = false;
    bool negated = false;
};

class CorvaneSmartsCallback
{
public:
    explicit CorvaneSmartsCallback(boost::shared_ptr<SubstructureSearchQuery> query);

    void reset();

    void onAtom(int code, bool aromatic);
    void onAtomStart();
    void onAtomOperator(int code);
    /// Throws std::invalid_argument for a code it has no constraint for.
    void onAtomPrimitive(int code, int value);
    void onAtomEnd();
    void onBond(int source, int target, int ignored, bool up, bool down);
    void onBondOperator(int code);
    /// Throws std::invalid_argument for a code it has no constraint for.
    void onBondPrimitive(int code);
    void onRingBondOpen(int number);
    void onRingBondClose(int number);
    void onRecursiveStart();
    void onRecursiveEnd();
    void onChirality(int atom, int classCode, const std::vector<int>& neighbours);

    /// Throws std::out_of_range for a primitive whose value no query atom can hold (a mass number
    /// at or above the unset mark, an atomic number of no element) and std::invalid_argument for
    /// an unknown code; the only faults the callback adds to those of the parser.
    static void checkAtomPrimitive(int code, int value);

    /// Completes the caller's query after a successful parse.
    void finish();
    void deriveDoubleBondStereo();
    bool tryDoubleBondStereo(int a, int b, int c, int d, bool upA, bool downA, bool upB, bool downB,
                             bool orUnspecified);

private:
    /// A ring-bond number waiting for its closing digit: the bond and the direction written
    /// before the opening digit.
    struct OpenRingBond
    {
        boost::shared_ptr<QueryBond> bond;
        int direction = 0;
    };

    void startLevel();
    void takeLevelFrom(CorvaneSmartsCallback& other);
    void acceptPendingChiralities(std::int64_t vertex);

    boost::shared_ptr<SubstructureSearchQuery> query;
    boost::shared_ptr<QueryAtom> currentAtom;
    boost::shared_ptr<QueryBond> currentBond;
    std::deque<std::shared_ptr<CorvaneSmartsCallback>> savedStates;
    chemistry::AndOrOperatorType atomOperator = chemistry::HighPrecedenceAnd;
    chemistry::AndOrOperatorType bondOperator = chemistry::HighPrecedenceAnd;
    bool atomNegated = false;
    bool bondNegated = false;
    std::map<int, OpenRingBond> ringBonds;
    std::vector<BondDirectionRecord> bondDirections;
    int pendingDirection = 0;
    std::vector<ChiralityRecord> chiralities;
    std::vector<ChiralityRecord> pendingChiralities;
    chemistry::AndOrOperatorType chiralityOperator = chemistry::HighPrecedenceAnd;
    /// Set by a ring closure whose bond was written at the opening digit: the direction then
    /// runs from the opening atom to the closing one.
    bool directionFromOpening = false;
    /// Index of the first pending chirality that starts a ";" group after which the bracket
    /// atom has no further constraint ("[CH,NH;@@]": the mark holds for the whole atom);
    /// noChirality when there is none.
    std::size_t wholeAtomChiralityStart = noChirality;
    static constexpr std::size_t noChirality = std::size_t(-1);
};
