/*
 * Writes a substructure query as SMARTS text. The query graph is walked into fragments of atom
 * entries, stereo marks and ring numbers are added to those entries, and the entries are then
 * turned into text one after another. Atoms and bonds go through grouping, ordering and the
 * constraint visitors, with special care for "H", which can mean an element or a count. What
 * cannot be expressed is recorded as a code on the writer, and this state is shared by all steps
 * of a query. Codes that make a text unusable lead to an empty result, the others only accompany
 * it.
 */
#include "smarts/SmartsWriter.h"

#include "smarts/SmartsExpressions.h"
#include "smarts/SmartsTokens.h"
#include "smarts/SmartsTraversal.h"
#include "smarts/SmartsVisitors.h"

#include "chemistry/Annotations.h"
#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Only these three codes add to the unrepresentable count. Chirality, double bond and isotope
// codes are recorded without adding to it.
SmartsWriter::SmartsWriter(std::uint32_t flags)
    : m_unrepresentableCodes{UnwritableAtomConstraint, UnwritableBondConstraint,
                             UnwritableSubstructureConstraint},
      m_flags(flags)
{
}

SmartsWriter::~SmartsWriter() = default;

// Duplicates are kept, so the list holds one entry for each loss and not one for each kind of
// loss.
void SmartsWriter::recordDroppedCode(int code)
{
    m_droppedCodes.push_back(code);
    if (std::find(m_unrepresentableCodes.begin(), m_unrepresentableCodes.end(), code) !=
        m_unrepresentableCodes.end())
        ++m_unrepresentableCount;
}

// The codes are recorded again one by one instead of copying the count, so they are judged by this
// writer's own list of unrepresentable codes.
void SmartsWriter::recordDroppedCodes(const SmartsWriter& other)
{
    for (const int code : other.m_droppedCodes)
        recordDroppedCode(code);
}

void SmartsWriter::clearDroppedCodes()
{
    m_droppedCodes.clear();
    m_unrepresentableCount = 0;
}

// Whole queries

namespace {

/// By vertex: the centre of a tetrahedral constraint that has a ligand written inside its
/// brackets (a hydrogen, or the lone pair of a three-connected centre).
std::vector<bool> centresWithBracketNeighbour(const SubstructureSearchQuery& query,
                                              const std::set<std::size_t>& folded)
{
    const std::size_t count = corvane::vertexCount(query);
    std::vector<bool> centres(count, false);
    for (const auto& constraint : findSubstructureConstraints<TetrahedralStereoConstraint>(query)) {
        // A negative id turns into a very large unsigned value here and is skipped by the range
        // test below.
        const auto centre = static_cast<std::size_t>(constraint->atomId1());
        if (centre >= count)
            continue;
        // Folded hydrogens are not counted, as they get no atom position of their own. A centre
        // with three other neighbours and one folded hydrogen counts 3 and is marked; one with
        // four written neighbours is not.
        std::size_t written = 0;
        for (const std::size_t neighbour : corvane::adjacentVertexRange(query, centre))
            written += folded.count(neighbour) == 0 ? 1 : 0;
        centres[centre] = written < 4;
    }
    return centres;
}

/// Readers disagree on the handedness of a chiral atom that opens a text (or a part after ".")
/// with a ligand inside its brackets: RDKit's SMARTS reading views it from another neighbour
/// than the SMILES convention does. Such an atom is not written first: the part starts at its
/// first-ranked neighbour, which makes every centre's neighbour order the same to all readers.
std::size_t startBesideChiralCentre(const SubstructureSearchQuery& query, std::size_t start,
                                    const std::vector<bool>& written,
                                    const std::vector<std::size_t>& rankPosition,
                                    const std::vector<bool>& chiralCentres)
{
    if (!chiralCentres[start])
        return start;
    // A neighbour that is such a centre too comes last.
    const auto key = [&](std::size_t vertex) {
        // False sorts before true, so an ordinary neighbour wins over a chiral one whatever their
        // ranks, and rank decides among equals.
        return std::make_pair(bool(chiralCentres[vertex]), rankPosition[vertex]);
    };
    // The start itself stands for "nothing found yet". If all neighbours are already written it is
    // also the result, so the caller gets an unwritten vertex in either case.
    std::size_t best = start;
    for (const std::size_t neighbour : corvane::adjacentVertexRange(query, start))
        if (!written[neighbour] && (best == start || key(neighbour) < key(best)))
            best = neighbour;
    return best;
}

} // namespace

// Builds the complete text for one query and starts a fresh list of codes. The atom and bond
// writers are called without clearing, so the codes of the whole query add up and remain available
// to the caller when the text comes back empty.
std::string SmartsWriter::querySmarts(const SubstructureSearchQuery& query)
{
    clearDroppedCodes();
    const std::size_t count = corvane::vertexCount(query);
    if (count == 0)
        return {};

    const std::set<std::size_t> folded = implicitHydrogenAtoms(*this, query);
    const std::vector<std::size_t> ranking = rankAtoms(query);
    // Inverts the ranking, from place to vertex into vertex to place. A ranking of 2, 0, 1 gives
    // the positions 1, 2, 0 for the vertices 0, 1, 2.
    std::vector<std::size_t> rankPosition(count, 0);
    for (std::size_t i = 0; i < ranking.size(); ++i)
        rankPosition[ranking[i]] = i;

    const bool inputOrder = (m_flags & InputOrder) != 0;
    const std::vector<bool> chiralCentres = centresWithBracketNeighbour(query, folded);
    std::vector<bool> written(count, false);
    // Folded hydrogens appear only inside their centre's brackets. Marking them as written keeps
    // them from opening a fragment of their own.
    for (const std::size_t v : folded)
        written[v] = true;
    QueryWalk walk(query, folded, rankPosition, inputOrder);
    std::vector<SmartsFragment> fragments;
    std::size_t indexCursor = 0;
    std::size_t rankCursor = 0;
    // Each pass writes one fragment, so a disconnected query gives several. The cursors never move
    // back, because a vertex once written stays written.
    while (true) {
        // The vertex count serves as "no vertex left", being one past the last valid index.
        std::size_t start = count;
        if (inputOrder) {
            while (indexCursor < count && written[indexCursor])
                ++indexCursor;
            start = indexCursor;
        } else {
            while (rankCursor < count && written[ranking[rankCursor]])
                ++rankCursor;
            // The returned vertex may differ from the one at the cursor. The cursor is not
            // advanced here; the next pass skips that vertex once a walk has written it.
            if (rankCursor < count)
                start = startBesideChiralCentre(query, ranking[rankCursor], written, rankPosition,
                                                chiralCentres);
        }
        if (start >= count)
            break;
        SmartsFragment fragment = walk.walkFrom(start);
        for (const SmartsAtomEntry& entry : fragment)
            written[entry.vertex] = true;
        fragments.push_back(std::move(fragment));
    }

    // Marks depend on the order in which neighbours are written, so they can be placed only after
    // the walks have fixed that order.
    placeChiralityMarks(*this, query, fragments);
    placeDoubleBondMarks(*this, query, fragments);
    for (SmartsFragment& fragment : fragments)
        renumberRingClosures(fragment);

    // Only this option concerns the text inside an atom. InputOrder has already had its effect in
    // the choice of atoms and the walk.
    const std::uint32_t atomFlags =
        (m_flags & KeepConstraintOrder) ? AtomSmartsFlags::KeepConstraintOrder : 0;
    const auto& graph = query.graph();
    const std::vector<BondDirectionMark> noDirectionMarks;
    std::string text;
    text.reserve(8 * count);
    for (std::size_t f = 0; f < fragments.size(); ++f) {
        if (f != 0)
            text += '.';
        for (const SmartsAtomEntry& entry : fragments[f]) {
            // The order of the pieces follows the SMILES grammar: opening brackets, the bond to
            // the previous atom, the atom, its ring closures and then the closing brackets.
            text.append(static_cast<std::size_t>(entry.openBranches), '(');
            if (entry.incomingBond) {
                const QueryBondPtr& bond = graph[entry.incomingBond->edge];
                if (bond)
                    text += bondSmarts(*bond, 0, entry.directionMarks, false);
                // The partial text is dropped at the first piece that cannot be written, since
                // leaving the piece out would change what the query matches.
                if (hasUnrepresentableConstraints())
                    return {};
            }
            if (const QueryAtomPtr& atom = corvane::graphVertex(query, entry.vertex)) {
                text += atomSmarts(*atom, atomFlags, entry.chiralityMarks, false);
                if (hasUnrepresentableConstraints())
                    return {};
            }
            for (const RingClosure& closure : entry.ringClosures) {
                // The bond symbol goes in front of the ring number it belongs to. Direction marks
                // are kept for incoming bonds, so none are passed here.
                if (const QueryBondPtr& bond = graph[closure.bond.edge])
                    text += bondSmarts(*bond, 0, noDirectionMarks, false);
                if (hasUnrepresentableConstraints())
                    return {};
                text += ringNumberText(closure.number);
            }
            text.append(static_cast<std::size_t>(entry.closeBranches), ')');
        }
    }

    // Tetrahedral and double bond constraints were dealt with as marks above. Any other kind is
    // recorded only after the text is complete, so the text is still returned and the codes tell
    // the caller that something is absent from it.
    for (const SubstructureConstraintPtr& constraint : query.substructureConstraints()) {
        if (dynamic_cast<const TetrahedralStereoConstraint*>(constraint.get()) ||
            dynamic_cast<const DoubleBondStereoConstraint*>(constraint.get()))
            continue;
        recordDroppedCode(UnwritableSubstructureConstraint);
    }
    return text;
}

// Joins the texts of several queries with "." into one. It is all or nothing: an empty list, or
// one component that yields no text, gives an empty result.
std::string SmartsWriter::componentsSmarts(const std::vector<SubstructureSearchQuery>& components)
{
    clearDroppedCodes();
    std::string text;
    std::vector<int> codes;
    bool complete = !components.empty();
    for (const SubstructureSearchQuery& component : components) {
        const std::string smarts = querySmarts(component);
        // The codes must be taken out after each component, because the next call to querySmarts
        // clears them.
        const std::vector<int> dropped = droppedConstraints();
        codes.insert(codes.end(), dropped.begin(), dropped.end());
        if (smarts.empty()) {
            // The codes of the failing component are already saved at this point, so the reason
            // for the empty result is kept.
            complete = false;
            break;
        }
        if (!text.empty())
            text += '.';
        text += smarts;
    }
    // The writer still holds the codes of the last component. They are cleared before the
    // collected ones are recorded, or that component would count twice.
    clearDroppedCodes();
    for (int code : codes)
        recordDroppedCode(code);
    return complete ? text : std::string();
}

// Atoms and bonds

std::string SmartsWriter::atomSmarts(const QueryAtom& atom, std::uint32_t atomFlags,
                                     const std::vector<ChiralityMark>& marks,
                                     bool clearDroppedFirst)
{
    // Callers that write a whole query pass false here, so that codes from earlier atoms and bonds
    // survive.
    if (clearDroppedFirst)
        clearDroppedCodes();
    const bool mapped = corvane::hasReactionMapId(atom);
    std::string mapText;
    if (mapped) {
        // A map number is valid only inside brackets, so its presence forces them.
        atomFlags |= AtomSmartsFlags::BracketAtom;
        mapText = ':' + std::to_string(corvane::reactionMapId(atom).value);
    }

    // The short form applies only when nothing has to be added to the symbol. The check on the
    // codes also covers those left by earlier calls on this writer, so an earlier failure makes
    // this result empty as well.
    if (!mapped && marks.empty() && (atomFlags & AtomSmartsFlags::BracketAtom) == 0)
        if (std::string symbol = plainOrganicSymbol(atom); !symbol.empty())
            return hasUnrepresentableConstraints() ? std::string{} : symbol;

    // An atom without constraints matches anything. With map number 3 it becomes "[*:3]", and
    // without a map number or the bracket flag it is a bare "*".
    if (atom.constraintCount() == 0 && marks.empty()) {
        std::string text = "*" + mapText;
        if (atomFlags & AtomSmartsFlags::BracketAtom)
            text = '[' + text + ']';
        return text;
    }

    ConstraintGrouping groups = collectAtomSmartsTerms(atom);
    const AtomConstraintCensus census(atom);

    const auto implicitMark = std::find_if(
        marks.begin(), marks.end(), [](const ChiralityMark& m) { return m.implicitHydrogen; });
    // A mark that counts the implicit hydrogen as a neighbour needs that hydrogen in the text.
    // When the atom has no hydrogen count of its own, a total count of one is added to every
    // group.
    if (implicitMark != marks.end() && census.hydrogenCounts == 0)
        for (ConstraintGroup& group : groups)
            group.constraints.push_back(makeTotalHydrogenCount(1));

    // A lone total hydrogen count of one would be written as "[H]", which reads as a hydrogen
    // atom. The wildcard in front turns it into "[*H]", any atom with one hydrogen.
    if (groups.size() == 1 && groups.front().constraints.size() == 1) {
        HydrogenCountConstraint exemplar(Conditions::makeEqualTo(1));
        exemplar.setCountMode(HydrogenCountConstraint::Total);
        if (findIdenticalGroupConstraint(groups.front(), exemplar))
            groups.front().constraints.insert(groups.front().constraints.begin(),
                                              boost::make_shared<AnyAtomConstraint>(0));
    }

    // Sorting follows the insertions above so that an added hydrogen count takes its proper place.
    // When the given order is kept, only mass numbers move to the front: "#6" followed by "13"
    // would otherwise run together as "#613".
    for (ConstraintGroup& group : groups) {
        if (atomFlags & AtomSmartsFlags::KeepConstraintOrder) {
            // A mass number after "H", "#6", "R" and the like would read as part of them.
            std::stable_partition(group.constraints.begin(), group.constraints.end(),
                                  [](const AtomConstraintPtr& constraint) {
                                      return constraintAs<MassNumberConstraint>(constraint.get()) !=
                                             nullptr;
                                  });
        } else {
            orderAtomConstraints(group.constraints);
        }
    }
    // "[H+]" and "[2H]" read back as hydrogen atoms; "[*H+]" keeps any element.
    if (groups.size() == 1 && readsAsHydrogenAtom(groups.front()))
        groups.front().constraints.insert(groups.front().constraints.begin(),
                                          boost::make_shared<AnyAtomConstraint>(0));

    // The census was taken from the atom itself, so the hydrogen counts and wildcards added to the
    // groups above do not influence it.
    const std::optional<corvane::ElementType> single = census.singleElement();
    const bool hydrogenElement =
        single && (*single == corvane::Hydrogen || *single == corvane::Deuterium ||
                   *single == corvane::Tritium);
    // A chirality mark on "[H]" would read as one on an atom with one hydrogen.
    if (hydrogenElement && isPlainElementTerm(groups) && marks.empty())
        atomFlags |= AtomSmartsFlags::HydrogenSymbols;

    std::string text = atomConstraintGroupsSmarts(groups, atomFlags, *this);
    if (hasUnrepresentableConstraints())
        return {};
    // Placeholders are resolved on the joined text, as merging needs the neighbouring primitives.
    // It has to happen before the tests below, which look at the final symbols.
    text = resolveAromaticityPlaceholders(text);

    if (!marks.empty()) {
        const std::string chirality = chiralitySmarts(marks);
        // A single mark on a simple expression can stand inside it. After "!H" the insertion point
        // would lie between the "!" and the "H", and the negation would then apply to the mark.
        const bool plain = marks.size() == 1 && !containsOutsideRecursion(text, ",") &&
                           !containsOutsideRecursion(text, ";") &&
                           !containsOutsideRecursion(text, "!H");
        if (plain) {
            // The mark goes in front of the hydrogen count, so "CH" with "@" becomes "C@H".
            const std::size_t at = firstHydrogenCount(text);
            if (at == std::string::npos)
                text += chirality;
            else
                text.insert(at, chirality);
        } else {
            // The semicolon binds more loosely than the comma, so the mark holds for all
            // alternatives: "C,N" becomes "C,N;@", where appending it directly would tie it to "N"
            // alone.
            text += ';' + chirality;
        }
    }
    text += mapText;
    // An element with its aromaticity, merged into one symbol ("#6" and "A" into "C"), reads back
    // without brackets as it does within them, so the text is written as every later write gives.
    const bool unbracketed = canWriteUnbracketed(atom, census) || isOrganicSymbolText(text);
    // Any one of these reasons is enough for brackets. The last test catches texts that would not
    // read as a single atom without them.
    if ((atomFlags & AtomSmartsFlags::BracketAtom) || !unbracketed || !marks.empty() ||
        !isBareAtomText(text))
        text = '[' + text + ']';
    return text;
}

std::string SmartsWriter::bondSmarts(const QueryBond& bond, std::uint32_t flags,
                                     const std::vector<BondDirectionMark>& marks,
                                     bool clearDroppedFirst)
{
    if (clearDroppedFirst)
        clearDroppedCodes();
    // A bond without constraints matches any bond, which needs "~", because writing nothing would
    // mean single or aromatic.
    if (bond.constraintCount() == 0)
        return "~";
    // The short form has no place for direction marks, so a marked bond goes through the full
    // expression.
    if (marks.empty())
        if (std::optional<std::string> plain = plainBondTypeText(bond))
            return hasUnrepresentableConstraints() ? std::string{} : *plain;
    std::string text = bondConstraintGroupsSmarts(collectBondSmartsTerms(bond), flags, *this);
    if (hasUnrepresentableConstraints())
        return {};
    // Both spellings of "single or aromatic" equal the meaning of an omitted symbol, so they are
    // shortened to nothing.
    if (text == "-,:" || text == ":,-")
        text.clear();
    if (!marks.empty()) {
        std::string directions;
        for (const BondDirectionMark& mark : marks) {
            if (!directions.empty())
                directions += logicOperatorSmarts(mark.operatorCode, true);
            directions += mark.backslash ? '\\' : '/';
            if (mark.orUnspecified)
                directions += '?';
        }
        // The separator is needed only after a bond expression, and it makes the directions apply
        // to all of its alternatives. "-" with a forward mark that allows unspecified gives
        // "-;/?", while an empty text gives "/?".
        if (!text.empty())
            text += ';';
        text += directions;
    }
    return text;
}

// Writes one constraint and records a code if that fails. A null constraint is never visited, so
// it is recorded as unwritable too.
std::string SmartsWriter::atomConstraintSmarts(const AtomConstraintPtr& constraint,
                                               std::uint32_t atomFlags)
{
    AtomSmartsVisitor visitor(atomFlags);
    if (constraint)
        visitAtomConstraint(visitor, *constraint);
    if (!visitor.handled)
        recordDroppedCode(UnwritableAtomConstraint);
    if (const auto* elements = constraintAs<ElementTypeConstraint>(constraint.get())) {
        const auto types = elements->elementTypes();
        const bool isotope = std::any_of(types.begin(), types.end(), [](corvane::ElementType t) {
            return t == corvane::Deuterium || t == corvane::Tritium;
        });
        // The visitor has written a negated isotope without its mass. This code reports the loss
        // but does not add to the unrepresentable count, so the text is still used.
        if (elements->matchMode() == 1 && isotope)
            recordDroppedCode(UnnegatableIsotope);
    }
    return visitor.text;
}

std::string SmartsWriter::bondConstraintSmarts(const BondConstraintPtr& constraint)
{
    BondSmartsVisitor visitor;
    if (constraint)
        visitBondConstraint(visitor, *constraint);
    // The test is on handled and not on the text, because an empty text is a valid result for
    // single or aromatic.
    if (!visitor.handled)
        recordDroppedCode(UnwritableBondConstraint);
    return visitor.text;
}

std::string smartsErrorText(int code)
{
    // The cast sends a negative code to a large unsigned value, so it ends in the default branch
    // with the other unknown codes.
    switch (static_cast<unsigned int>(code)) {
    case NoSmartsError:
        return "No Error";
    case UnwritableAtomConstraint:
        return "Could not write atom constraint";
    case UnwritableBondConstraint:
        return "Could not write bond constraint";
    case UnwritableSubstructureConstraint:
        return "Could not write substructure constraint";
    case ChiralityHydrogenCountConflict:
        return "Chirality constraint was not consistent with a\nhydrogen count constraint";
    case InsufficientChiralNeighbours:
        return "Insufficient atoms to define tetrahedral chirality";
    case TooManyChiralNeighbours:
        return "Too many neighbours on chiral atom";
    case UnwritableDoubleBondStereo:
        return "Could not write a double bond stereo configuration";
    case UnnegatableIsotope:
        return "Could not negate isotope";
    default:
        return "Unknown Error Condition";
    }
}
