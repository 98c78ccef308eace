/*
 * Builds a SubstructureSearchQuery from the events of a SMARTS parser. Primitives gather in
 * currentAtom and currentBond under the operator and negation reported before them, and onAtomEnd
 * and onBond hand the result to the query. Chirality marks and bond directions wait as records,
 * because the neighbours or double bonds they refer to are not known yet: onChirality turns the
 * former into stereo constraints and finish the latter, so finish has to run once the bonds are
 * in. A recursive pattern is a level of its own, with the outer level kept on savedStates until it
 * ends.
 */
#include "smarts/CorvaneSmartsCallback.h"

#include "chemistry/Annotations.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/CountLetters.h"
#include "smarts/SmartsAtomFinishing.h"
#include "smiles/Codes.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <array>
#include <ranges>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using chemistry::AndOrOperatorType;

// Boron, carbon, nitrogen, oxygen, phosphorus and sulfur, by atomic number. For these the
// upper-case symbol has to say "aliphatic" as well, since the lower-case symbol names the same
// element.
bool formsAromaticElement(int atomicNumber)
{
    switch (atomicNumber) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 15:
    case 16:
        return true;
    default:
        return false;
    }
}

// Shared by element symbols and atomic numbers, so both treat hydrogen isotopes alike.
boost::shared_ptr<ElementTypeConstraint> makeElementConstraint(int atomicNumber)
{
    auto element = boost::make_shared<ElementTypeConstraint>(
        corvane::elementTypeFromAtomicNumber(atomicNumber));
    element->setHydrogenIsotopesAsHydrogen(true);
    return element;
}

/// The element alone, or for elements with an aromatic form and for every aromatic symbol ("se",
/// "te") the aromaticity and the element combined; `matchMode` goes to the outermost constraint.
AtomConstraintPtr makeElementSymbolConstraint(int atomicNumber, bool aromatic, int matchMode)
{
    auto element = makeElementConstraint(atomicNumber);
    if (!aromatic && !formsAromaticElement(atomicNumber)) {
        element->setMatchMode(matchMode);
        return element;
    }
    auto combined = boost::make_shared<CombinedAtomConstraint>();
    // Atomic number 6 without the aromatic flag becomes "aliphatic and carbon", while 17 has
    // returned above as the bare element.
    combined->addConstraint(boost::make_shared<AtomAromaticityConstraint>(aromatic ? 0 : 1));
    combined->addConstraint(element);
    // The negation must cover the pair, not its parts: "!c" means "not (aromatic and carbon)",
    // which still matches aliphatic carbon and aromatic nitrogen.
    combined->setMatchMode(matchMode);
    return combined;
}

// Counts carry their negation in the condition, as "not equal", whereas element and type
// constraints carry it in their match mode.
IntConditionPtr countCondition(int value, bool negated)
{
    return negated ? Conditions::makeNotEqualTo(value) : Conditions::makeEqualTo(value);
}

boost::shared_ptr<BondCountConstraint> makeBondCount(int value, bool negated, int countKind,
                                                     int ringBondsOnly)
{
    auto count = boost::make_shared<BondCountConstraint>(countCondition(value, negated));
    count->setCountMode(countKind);
    count->setRingBondsOnly(ringBondsOnly);
    return count;
}

boost::shared_ptr<HydrogenCountConstraint> makeHydrogenCount(int value, bool negated, int countMode)
{
    auto count = boost::make_shared<HydrogenCountConstraint>(countCondition(value, negated));
    count->setCountMode(countMode);
    return count;
}

boost::shared_ptr<BondTypeConstraint> makeBondType(corvane::Bond::Type type, bool negated)
{
    auto bondType = boost::make_shared<BondTypeConstraint>(type);
    bondType->setMatchMode(negated ? 1 : 0);
    return bondType;
}

/// A primitive without a constraint of its own: dropping it would match more than was written.
[[noreturn]] void refuseUnknownPrimitive(const char* kind, int code)
{
    throw std::invalid_argument(std::string("unknown ") + kind + " primitive " +
                                std::to_string(code));
}

/// Orders chirality records by their atom, against each other and against an atom index.
struct ChiralityRecordAtomOrder
{
    bool operator()(const ChiralityRecord& record, std::int64_t atom) const
    {
        return record.atom < atom;
    }
    // std::equal_range compares in both directions, so it needs this overload next to the one
    // above.
    bool operator()(std::int64_t atom, const ChiralityRecord& record) const
    {
        return atom < record.atom;
    }
};

} // namespace

CorvaneSmartsCallback::CorvaneSmartsCallback(boost::shared_ptr<SubstructureSearchQuery> query)
    : query(std::move(query)), currentAtom(boost::make_shared<QueryAtom>()),
      currentBond(boost::make_shared<QueryBond>())
{
}

// Clears the state of one level but leaves the query and savedStates alone, so the outer levels
// survive when startLevel calls it. A new per-level field has to be added here and in
// takeLevelFrom.
void CorvaneSmartsCallback::reset()
{
    currentAtom = boost::make_shared<QueryAtom>();
    currentBond = boost::make_shared<QueryBond>();
    atomOperator = chemistry::HighPrecedenceAnd;
    bondOperator = chemistry::HighPrecedenceAnd;
    atomNegated = false;
    bondNegated = false;
    ringBonds.clear();
    bondDirections.clear();
    pendingDirection = 0;
    chiralities.clear();
    pendingChiralities.clear();
    chiralityOperator = chemistry::HighPrecedenceAnd;
    directionFromOpening = false;
    wholeAtomChiralityStart = noChirality;
}

// The state of the current level must have been moved away before this call, because its query and
// records are replaced here.
void CorvaneSmartsCallback::startLevel()
{
    query = boost::make_shared<SubstructureSearchQuery>();
    reset();
}

// Moves one level's state over and leaves the other object hollow, so the source must afterwards
// be restarted with startLevel or discarded. savedStates is not part of a level and stays where it
// is.
void CorvaneSmartsCallback::takeLevelFrom(CorvaneSmartsCallback& other)
{
    query = std::move(other.query);
    currentAtom = std::move(other.currentAtom);
    currentBond = std::move(other.currentBond);
    atomOperator = other.atomOperator;
    bondOperator = other.bondOperator;
    atomNegated = other.atomNegated;
    bondNegated = other.bondNegated;
    ringBonds = std::move(other.ringBonds);
    bondDirections = std::move(other.bondDirections);
    pendingDirection = other.pendingDirection;
    chiralities = std::move(other.chiralities);
    pendingChiralities = std::move(other.pendingChiralities);
    chiralityOperator = other.chiralityOperator;
    directionFromOpening = other.directionFromOpening;
    wholeAtomChiralityStart = other.wholeAtomChiralityStart;
}

// ---- atoms ----------------------------------------------------------------------------------

void CorvaneSmartsCallback::onAtom(int code, bool aromatic)
{
    // An atom written without brackets is complete at once, so it goes straight into the query and
    // leaves currentAtom untouched. Code 0 is any atom, a negative code asks for aromaticity
    // alone, and a positive code is an atomic number.
    auto atom = boost::make_shared<QueryAtom>();
    if (code == 0)
        atom->addConstraint(boost::make_shared<AnyAtomConstraint>(0));
    else if (code < 0)
        atom->addConstraint(boost::make_shared<AtomAromaticityConstraint>(aromatic ? 0 : 1));
    else
        atom->addConstraint(makeElementSymbolConstraint(code, aromatic, 0));
    query->addAtom(atom);
}

void CorvaneSmartsCallback::onAtomStart()
{
    currentAtom = boost::make_shared<QueryAtom>();
    atomNegated = false;
    // Marks and their start position belong to a single atom and must not reach the next one.
    pendingChiralities.clear();
    wholeAtomChiralityStart = noChirality;
}

void CorvaneSmartsCallback::onAtomOperator(int code)
{
    switch (code) {
    case smiles::Not:
        // "!!" cancels out.
        atomNegated = !atomNegated;
        break;
    case smiles::HighAnd:
        atomOperator = chemistry::HighPrecedenceAnd;
        break;
    case smiles::LowAnd:
        // The operator is noted for chirality marks too, because they are kept outside the atom's
        // constraints. It holds until the next mark uses it, so in "[C@,N@]" the second mark is
        // recorded with "or" although N stands between.
        atomOperator = chiralityOperator = chemistry::LowPrecedenceAnd;
        break;
    case smiles::Or:
        atomOperator = chiralityOperator = chemistry::Or;
        break;
    default:
        chiralityOperator = atomOperator;
        break;
    }
}

void CorvaneSmartsCallback::checkAtomPrimitive(int code, int value)
{
    // Relies on the atom codes from AromaticAtom to AtomClass being contiguous; AnyAtom is tested
    // separately because it lies outside that range.
    if (code != smiles::AnyAtom && (code < smiles::AromaticAtom || code > smiles::AtomClass))
        refuseUnknownPrimitive("atom", code);
    // Atoms hold mass numbers below unsetMassNumber, which stands for the natural element.
    if (code == smiles::MassNumber && value >= corvane::unsetMassNumber)
        throw std::out_of_range("mass number out of range");
    if (code == smiles::AtomicNumber &&
        corvane::elementTypeFromAtomicNumber(value) == corvane::NoElement)
        throw std::out_of_range("atomic number out of range");
}

// Turns one primitive into a constraint on currentAtom and uses up the pending negation. Chirality
// marks and atom classes return early, as they add no constraint to the atom.
void CorvaneSmartsCallback::onAtomPrimitive(int code, int value)
{
    const bool negated = atomNegated;
    AtomConstraintPtr constraint;
    switch (code) {
    case smiles::AnyAtom:
        constraint = boost::make_shared<AnyAtomConstraint>(negated ? 1 : 0);
        break;
    case smiles::AromaticAtom:
        // Value 0 is aromatic and 1 aliphatic, so negation simply swaps the two values, here and
        // in the next case.
        constraint = boost::make_shared<AtomAromaticityConstraint>(negated ? 1 : 0);
        break;
    case smiles::AliphaticAtom:
        constraint = boost::make_shared<AtomAromaticityConstraint>(negated ? 0 : 1);
        break;
    case smiles::InRing:
        // Ring membership is expressed as a ring count: above 0 for "in a ring", equal to 0 when
        // negated. NotInRing is the mirror image, with "equal to 0" and "not equal to 0".
        constraint = boost::make_shared<RingCountConstraint>(
            negated ? Conditions::makeEqualTo(0) : Conditions::makeGreaterThan(0));
        break;
    case smiles::NotInRing:
        constraint = boost::make_shared<RingCountConstraint>(countCondition(0, negated));
        break;
    case smiles::MassNumber:
        checkAtomPrimitive(code, value);
        constraint = boost::make_shared<MassNumberConstraint>(countCondition(value, negated));
        break;
    case smiles::AtomicNumber: {
        checkAtomPrimitive(code, value);
        auto element = makeElementConstraint(value);
        element->setMatchMode(negated ? 1 : 0);
        constraint = element;
        break;
    }
    case smiles::AromaticElement:
    case smiles::AliphaticElement:
        constraint =
            makeElementSymbolConstraint(value, code == smiles::AromaticElement, negated ? 1 : 0);
        break;
    case smiles::Valence:
        constraint = boost::make_shared<AtomValenceConstraint>(countCondition(value, negated));
        break;
    case smiles::Degree:
    case smiles::Connectivity:
    case smiles::RingConnectivity: {
        // The dereference requires bondCountOfPrimitive to know each of the three codes listed
        // above.
        const BondCountReading count = *bondCountOfPrimitive(code);
        constraint = makeBondCount(value, negated, count.kind, count.ringBondsOnly);
        break;
    }
    case smiles::TotalHydrogens:
    case smiles::ImplicitHydrogens:
        constraint = makeHydrogenCount(value, negated, *hydrogenCountOfPrimitive(code));
        break;
    case smiles::RingCount:
        constraint = boost::make_shared<RingCountConstraint>(countCondition(value, negated));
        break;
    case smiles::RingSize:
        constraint = boost::make_shared<RingSizeConstraint>(countCondition(value, negated));
        break;
    case smiles::Charge:
        constraint = boost::make_shared<FormalChargeConstraint>(countCondition(value, negated));
        break;
    case smiles::Chirality: {
        ChiralityRecord record;
        record.logicOperator = chiralityOperator;
        // Clockwise marks are stored as 1 and anticlockwise marks as 2; the "or unspecified" part
        // is kept in a flag of its own.
        record.value =
            (value == smiles::Clockwise || value == smiles::ClockwiseOrUnspecified) ? 1 : 2;
        record.orUnspecified =
            value == smiles::AnticlockwiseOrUnspecified || value == smiles::ClockwiseOrUnspecified;
        record.negated = negated;
        // Remembers how many marks came before the first one joined by a low-precedence "and".
        // Later primitives erase the value again, so it is still 0 at the end of the atom only if
        // that mark was the first and no constraint followed it, as in "[C,N;@]".
        if (record.logicOperator == chemistry::LowPrecedenceAnd &&
            wholeAtomChiralityStart == noChirality)
            wholeAtomChiralityStart = pendingChiralities.size();
        pendingChiralities.push_back(record);
        chiralityOperator = chemistry::HighPrecedenceAnd;
        atomNegated = false;
        return;
    }
    case smiles::AtomClass:
        // Class 0 sets no map id. This case also leaves wholeAtomChiralityStart alone, so
        // "[C,N;@:1]" still counts its mark for the whole atom.
        if (value > 0)
            corvane::setReactionMapId(*currentAtom, unsigned(value));
        atomNegated = false;
        return;
    default:
        refuseUnknownPrimitive("atom", code);
    }
    currentAtom->addConstraintWithOperator(atomOperator, constraint);
    atomNegated = false;
    // A constraint after the marks shows that they did not close the expression, so they can no
    // longer hold for the whole atom.
    wholeAtomChiralityStart = noChirality;
}

// The vertex index exists only once the query has taken the atom, which is why the chirality marks
// wait until here to be assigned to it.
void CorvaneSmartsCallback::onAtomEnd()
{
    hydrogenCountToHydrogenAtom(*currentAtom);
    const std::size_t vertex = query->addAtom(currentAtom);
    acceptPendingChiralities(std::int64_t(vertex));
}

// Decides which marks of the finished atom become chirality records. The pending list and the
// start position are emptied on all paths, including those that drop the marks.
void CorvaneSmartsCallback::acceptPendingChiralities(std::int64_t vertex)
{
    const std::vector<ChiralityRecord> pending = std::move(pendingChiralities);
    pendingChiralities.clear();
    const bool wholeAtom = wholeAtomChiralityStart == 0;
    wholeAtomChiralityStart = noChirality;
    if (pending.empty())
        return;
    const bool allSame = std::all_of(pending.begin(), pending.end(), [&](const auto& record) {
        return record.value == pending.front().value;
    });
    // Copies the first marks of the atom, stamped with its vertex so that onChirality can find
    // them later.
    auto accept = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            ChiralityRecord record = pending[i];
            record.atom = vertex;
            chiralities.push_back(record);
        }
    };
    // Marks written after the whole expression, as the writer does for atoms with several
    // groups, hold for every group.
    if (wholeAtom) {
        accept(allSame ? 1 : pending.size());
        return;
    }
    // The operators are copied before collapseIdenticalAtomGroups gets the atom, so the check
    // below compares the marks with the groups as they were written.
    const std::vector<AndOrOperatorType> operators = currentAtom->logicCombination().operators();
    const auto ors = std::size_t(std::count(operators.begin(), operators.end(), chemistry::Or));
    const auto lowAnds =
        std::size_t(std::count(operators.begin(), operators.end(), chemistry::LowPrecedenceAnd));
    // With alternatives or low-precedence parts there must be one mark per group: one "or" makes
    // two groups, so two marks fit and a single one does not. Without such operators the atom is
    // one group and the number of marks is free.
    const bool fits = (ors == 0 && lowAnds == 0) || pending.size() == ors + lowAnds + 1;

    const bool groupsSame = collapseIdenticalAtomGroups(*currentAtom);
    if (!fits)
        return;
    // Equal marks need only one record. Different marks are kept only when the groups are
    // otherwise the same; in "[C@,N@@]" the mark depends on the element, which separate stereo
    // constraints cannot express, so both are dropped.
    if (allSame)
        accept(1);
    else if (groupsSame)
        accept(pending.size());
}

// ---- bonds ----------------------------------------------------------------------------------

void CorvaneSmartsCallback::onBond(int source, int target, int, bool up, bool down)
{
    // A bond with nothing written means single or aromatic in SMARTS. A bond with only a direction
    // mark lands here too, because such marks add no constraint.
    if (currentBond->constraintCount() == 0) {
        auto defaultType = boost::make_shared<BondTypeConstraint>();
        defaultType->addBondType(corvane::Bond::Single);
        defaultType->addBondType(corvane::Bond::Aromatic);
        currentBond->addConstraintWithOperator(chemistry::HighPrecedenceAnd, defaultType);
    }
    query->addBond(std::size_t(source), std::size_t(target), currentBond);
    // The query has been given the old object, so the next bond needs a new one to collect its
    // primitives.
    currentBond = boost::make_shared<QueryBond>();
    if (pendingDirection != 0) {
        BondDirectionRecord record;
        // A mark written at the opening ring digit is read from the opening atom, so the ends are
        // exchanged to keep the record in the direction of writing.
        record.source = directionFromOpening ? target : source;
        record.target = directionFromOpening ? source : target;
        record.up = up;
        record.down = down;
        record.orUnspecified = pendingDirection == smiles::UpOrUnspecified ||
                               pendingDirection == smiles::DownOrUnspecified;
        bondDirections.push_back(record);
        pendingDirection = 0;
    }
    // Cleared for each bond, so that the exchange applies only to the ring bond it was set for.
    directionFromOpening = false;
}

void CorvaneSmartsCallback::onBondOperator(int code)
{
    switch (code) {
    case smiles::Not:
        bondNegated = !bondNegated;
        break;
    case smiles::HighAnd:
        bondOperator = chemistry::HighPrecedenceAnd;
        break;
    case smiles::LowAnd:
        bondOperator = chemistry::LowPrecedenceAnd;
        break;
    case smiles::Or:
        bondOperator = chemistry::Or;
        break;
    default:
        break;
    }
}

void CorvaneSmartsCallback::onBondPrimitive(int code)
{
    const bool negated = bondNegated;
    BondConstraintPtr constraint;
    switch (code) {
    case smiles::AnyBond:
        constraint = boost::make_shared<AnyBondConstraint>(negated ? 1 : 0);
        break;
    case smiles::SingleBond:
        constraint = makeBondType(corvane::Bond::Single, negated);
        break;
    case smiles::DoubleBond:
        constraint = makeBondType(corvane::Bond::Double, negated);
        break;
    case smiles::TripleBond:
        constraint = makeBondType(corvane::Bond::Triple, negated);
        break;
    case smiles::QuadrupleBond:
        constraint = makeBondType(corvane::Bond::Quadruple, negated);
        break;
    case smiles::AromaticBond:
        constraint = makeBondType(corvane::Bond::Aromatic, negated);
        break;
    case smiles::RingBond:
        constraint = boost::make_shared<BondCyclicityConstraint>(negated ? 1 : 0);
        break;
    case smiles::UpBond:
    case smiles::DownBond:
    case smiles::UpOrUnspecified:
    case smiles::DownOrUnspecified:
        // A direction says nothing about the bond type, so it is only remembered here; onBond
        // makes the record once both ends are known.
        pendingDirection = code;
        bondNegated = false;
        return;
    default:
        refuseUnknownPrimitive("bond", code);
    }
    currentBond->addConstraintWithOperator(bondOperator, constraint);
    bondNegated = false;
}

// ---- ring bonds -----------------------------------------------------------------------------

void CorvaneSmartsCallback::onRingBondOpen(int number)
{
    // Stores what was written before the digit. A number that is already open keeps its first
    // entry.
    if (ringBonds.find(number) == ringBonds.end())
        ringBonds[number] = OpenRingBond{currentBond, pendingDirection};
    // What was written before the digit belongs to the ring bond, so the next bond starts without
    // it.
    pendingDirection = 0;
    currentBond = boost::make_shared<QueryBond>();
}

void CorvaneSmartsCallback::onRingBondClose(int number)
{
    const auto found = ringBonds.find(number);
    if (found == ringBonds.end())
        throw std::out_of_range("invalid map<K, T> key");
    // Copied before the erase, which invalidates the iterator and frees the number for use by
    // another ring.
    const OpenRingBond opening = found->second;
    ringBonds.erase(found);
    // The bond written at either end serves; the parser refuses two different ones.
    const bool writtenAtOpening = opening.bond->constraintCount() > 0 || opening.direction != 0;
    // When the opening end carries a bond or a direction, it replaces what the closing end
    // collected; otherwise currentBond stays as written at the closing end. The onBond call that
    // follows then uses the result.
    if (writtenAtOpening) {
        currentBond = opening.bond;
        pendingDirection = opening.direction;
        directionFromOpening = opening.direction != 0;
    } else {
        directionFromOpening = false;
    }
}

// ---- recursive SMARTS -----------------------------------------------------------------------

void CorvaneSmartsCallback::onRecursiveStart()
{
    // The object built here only provides storage. takeLevelFrom moves the whole outer level into
    // it, with its half-read atom, open ring bonds and records, before startLevel sets up an empty
    // one.
    auto saved = std::make_shared<CorvaneSmartsCallback>(query);
    saved->takeLevelFrom(*this);
    savedStates.push_back(std::move(saved));
    startLevel();
}

void CorvaneSmartsCallback::onRecursiveEnd()
{
    if (savedStates.empty())
        throw std::logic_error("recursive SMARTS ended without a start");
    // The order matters: the constraint must take the inner query before takeLevelFrom puts the
    // outer one back, and the negation and operator must be read afterwards, because they were
    // written before the "$(" on the outer level.
    auto recursive = boost::make_shared<RecursiveAtomConstraint>(query);
    takeLevelFrom(*savedStates.back());
    savedStates.pop_back();
    recursive->setMatchMode(atomNegated ? 1 : 0);
    currentAtom->addConstraintWithOperator(atomOperator, recursive);
    atomNegated = false;
    // A recursive pattern is a constraint like any other, so earlier marks no longer close the
    // atom's expression.
    wholeAtomChiralityStart = noChirality;
}

// ---- chirality and double-bond stereo -------------------------------------------------------

void CorvaneSmartsCallback::onChirality(int atom, int, const std::vector<int>& neighbours)
{
    // A tetrahedral centre needs four neighbours, or three and a lone pair; with other numbers no
    // constraint is made.
    if (neighbours.size() != 4 && neighbours.size() != 3)
        return;
    const std::size_t centre = std::size_t(atom);
    std::vector<int> ligands = neighbours;
    for (int& ligand : ligands) {
        if (ligand != smiles::hydrogenPlaceholder)
            continue;
        // The stereo constraint refers to query atoms, so a hydrogen that was only counted becomes
        // a real vertex with a single bond. It takes the placeholder's position in the list, which
        // keeps the order of the neighbours and thus the sense of rotation.
        const std::size_t hydrogen = query->addAtomOfElement(corvane::Hydrogen);
        query->addBondOfType(centre, hydrogen, corvane::Bond::Single);
        ligand = int(hydrogen);
        // The hydrogen is now an atom of the query, so the count constraint on the centre is
        // removed.
        removeConstraintsOfSameClass(HydrogenCountConstraint(),
                                     *corvane::graphVertex(*query, centre));
    }
    // The records are accepted atom by atom as the level is read, so they are in atom order.
    const auto [first, last] = std::equal_range(chiralities.begin(), chiralities.end(),
                                                std::int64_t(atom), ChiralityRecordAtomOrder{});
    int k = 0;
    for (const ChiralityRecord& record : std::ranges::subrange(first, last)) {
        // The first constraint of a centre is tied to those of other centres by a low-precedence
        // "and"; only the further ones use the operator written between the marks.
        const AndOrOperatorType op = k == 0 ? chemistry::LowPrecedenceAnd : record.logicOperator;
        int value = record.value;
        bool orUnspecified = record.orUnspecified;
        if (record.negated) {
            // Negation exchanges the two senses and flips the flag: "not anticlockwise", stored as
            // 2 without the flag, becomes 1 with it, that is clockwise or unspecified.
            value = value == 1 ? 2 : value == 2 ? 1 : value;
            orUnspecified = !orUnspecified;
        }
        // Three neighbours and a lone pair, last: (n0, n1, n2, pair) is the order
        // (pair, n0, n2, n1), viewed from the pair that no query atom stands for.
        const std::array<int, 3> viewed =
            ligands.size() == 4 ? std::array<int, 3>{ligands[1], ligands[2], ligands[3]}
                                : std::array<int, 3>{ligands[0], ligands[2], ligands[1]};
        auto stereo = boost::make_shared<TetrahedralStereoConstraint>(
            QueryAtomId(centre), QueryAtomId(viewed[0]), QueryAtomId(viewed[1]),
            QueryAtomId(viewed[2]), value);
        stereo->setMatchUnspecified(orUnspecified);
        query->addSubstructureConstraintWithOperator(op, stereo);
        ++k;
    }
}

// Runs after the atoms and bonds of the level are in the query, since the stereo step looks up
// double bonds between recorded ends. Vertices without a query atom are skipped.
void CorvaneSmartsCallback::finish()
{
    for (const std::size_t vertex : corvane::vertexRange(*query))
        if (const QueryAtomPtr& atom = corvane::graphVertex(*query, vertex))
            removeRedundantAnyAtomConstraints(*atom);
    deriveDoubleBondStereo();
}

void CorvaneSmartsCallback::deriveDoubleBondStereo()
{
    if (bondDirections.size() < 2)
        return;
    // Only two records with a double bond between an end of one and an end of the other can give
    // a stereo constraint: find those pairs through the double bonds' ends, then try them in the
    // order of the records, as a test of every pair would.
    std::unordered_map<std::size_t, std::vector<std::size_t>> recordsAt;
    // Each record is listed under both of its atoms, because either end may be the one at the
    // double bond.
    for (std::size_t i = 0; i < bondDirections.size(); ++i) {
        recordsAt[std::size_t(bondDirections[i].source)].push_back(i);
        recordsAt[std::size_t(bondDirections[i].target)].push_back(i);
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (const auto& edge : corvane::edgeRange(*query)) {
        if (!hasBondType(*corvane::graphEdge(*query, edge), corvane::Bond::Double))
            continue;
        const auto u = recordsAt.find(boost::source(edge, query->graph()));
        const auto v = recordsAt.find(boost::target(edge, query->graph()));
        if (u == recordsAt.end() || v == recordsAt.end())
            continue;
        for (const std::size_t i : u->second)
            for (const std::size_t j : v->second)
                if (i != j)
                    pairs.emplace_back(std::min(i, j), std::max(i, j));
    }
    std::sort(pairs.begin(), pairs.end());
    // Two records can meet through more than one double bond, and without this step their
    // constraint would be added more than once. std::unique only finds neighbours, hence the sort
    // before it.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [i, j] : pairs) {
        const BondDirectionRecord& p = bondDirections[i];
        const BondDirectionRecord& q = bondDirections[j];
        // One mark with "or unspecified" is enough to let the whole double bond match unspecified
        // stereo.
        const bool u = p.orUnspecified || q.orUnspecified;
        // Reading a directional bond backwards exchanges its up and down flags.
        tryDoubleBondStereo(p.source, p.target, q.source, q.target, p.up, p.down, q.up, q.down,
                            u) ||
            tryDoubleBondStereo(p.target, p.source, q.source, q.target, p.down, p.up, q.up, q.down,
                                u) ||
            tryDoubleBondStereo(p.source, p.target, q.target, q.source, p.up, p.down, q.down, q.up,
                                u) ||
            tryDoubleBondStereo(p.target, p.source, q.target, q.source, p.down, p.up, q.down, q.up,
                                u);
    }
}

// Expects the atoms in the order a-b=c-d and returns false, leaving the query unchanged, unless a
// double bond joins b and c. The caller tries the four ways to orient the two records and stops at
// the first success. Records 0 to 1 and 2 to 3, both up, around a double bond 0=2 succeed on the
// second try as 1-0=2-3, with the first record now read as down.
bool CorvaneSmartsCallback::tryDoubleBondStereo(int a, int b, int c, int d, bool upA, bool downA,
                                                bool upB, bool downB, bool orUnspecified)
{
    const auto [edge, found] = corvane::findEdge(*query, std::size_t(b), std::size_t(c));
    if (!found)
        return false;
    if (!hasBondType(*corvane::graphEdge(*query, edge), corvane::Bond::Double))
        return false;
    // Equal up flags along a-b and c-d give 1, as for the opposite sides in F/C=C/F, and different
    // flags give 0. A bond flagged both up and down has no definite side, so 3 overrides either
    // result.
    int value = upA == upB ? 1 : 0;
    if ((upA && downA) || (upB && downB))
        value = 3;
    auto stereo = boost::make_shared<DoubleBondStereoConstraint>(
        QueryAtomId(a), QueryAtomId(b), QueryAtomId(c), QueryAtomId(d), value);
    stereo->setMatchUnspecified(orUnspecified);
    query->addSubstructureConstraint(stereo);
    return true;
}
