/*
 * Turns a substructure query into the text of a V2000 molfile, mapping each constraint that has a
 * column or property line to its code. Atom lists and stereo marks are collected first, keyed by
 * atom number or by the query's own atom and bond pointers, and one text builder then prints them
 * together with the bond type codes it is handed. The public writer may run that builder up to
 * three times, with less aromatic bond codes each time, until the toolkit finds a Kekulé form. An
 * empty string means that the query does not fit the fixed-width format. Constraints found to have
 * no place in the text are named in droppedFeatures.
 */
#include "molfiles/QueryMolfileWriter.h"

#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/RingPerception.h"
#include "molfiles/EitherStereo.h"
#include "molfiles/MolfileFields.h"
#include "molfiles/OEMoleculeBridge.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/Conditions.h"
#include "query/QueryGraphOperations.h"
#include "query/StereoConstraints.h"
#include "toolkit/ToolkitMolecule.h"

#include <algorithm>
#include <set>

using corvane::Bond;

namespace {

/// The value of a condition that is a single equal-to test.
bool equalToValue(const IntConditionPtr& condition, int& value)
{
    // A null condition fails the cast like a range or any other kind of test, and value is then
    // left untouched, so callers set their default beforehand.
    const auto* equal = dynamic_cast<const Conditions::EqualTo<int>*>(condition.get());
    if (!equal)
        return false;
    value = equal->value();
    return true;
}

// Two constraints of the same type give false even when they agree, because a column holds a
// single number; the callers then write their "no constraint" code.
template <class T> bool singleEqualTo(const QueryAtom& atom, int& value)
{
    const auto constraints = findAtomConstraints<T>(atom);
    return constraints.size() == 1 && equalToValue(constraints[0]->condition(), value);
}

/// The atom list rule: two or more element constraints, or one that restricts the element
/// other than to exactly one listed type.
bool needsAtomList(const std::vector<boost::shared_ptr<ElementTypeConstraint>>& constraints)
{
    // Several constraints on one atom cannot be expressed by one symbol, so they need a list
    // whatever they contain.
    if (constraints.size() >= 2)
        return true;
    if (constraints.size() != 1 || constraints[0]->isUnrestricted())
        return false;
    // A plain [N] becomes the symbol N, while [C,N] or a negated [N] needs the list, since the
    // symbol column can neither hold two elements nor negate one.
    return constraints[0]->elementTypes().size() != 1 || constraints[0]->matchMode() != 0;
}

/// Valence and connection-count constraints the valence column leaves out.
void reportUnwrittenCounts(const QueryAtom& atom, int valenceCode, std::size_t atomNumber,
                           std::vector<std::string>& droppedFeatures)
{
    const std::string number = std::to_string(atomNumber);
    // The code is 0 both without a constraint and for one that the column cannot hold, such as a
    // range or a valence of 20; only the second case is reported. An exact valence of zero is
    // written as 15 and so is not reported.
    if (valenceCode == 0 && !findAtomConstraints<AtomValenceConstraint>(atom).empty())
        droppedFeatures.push_back("valence of atom " + number);
    // Reported whatever its value, because the atom line written here carries no connection count.
    if (!findAtomConstraints<BondCountConstraint>(atom).empty())
        droppedFeatures.push_back("connection count of atom " + number);
}

bool fitsCoordinate(const std::string& field)
{
    return fitsField(field, 10);
}

} // namespace

QueryWedgeChooser::QueryWedgeChooser(const SubstructureSearchQuery& query) : m_query(query) {}

QueryWedgeChooser::~QueryWedgeChooser() = default;

// Finds the query bond that shows the parity of one stereo centre, with wedge code 1 (solid) or 6
// (hashed). The wedge is chosen on a molecule copy of the query and then carried back to the
// query's bond. The pair holds a null bond when no bond of the query can show it, so callers test
// the bond before using the code.
std::pair<QueryBondPtr, int>
QueryWedgeChooser::wedgeFor(const TetrahedralStereoConstraint& constraint)
{
    const std::size_t count = corvane::vertexCount(m_query);
    const QueryAtomId ids[] = {constraint.atomId1(), constraint.atomId2(), constraint.atomId3(),
                               constraint.atomId4()};
    if (std::any_of(std::begin(ids), std::end(ids), [&](QueryAtomId id) { return id >= count; }))
        return {};
    // The copy is built on the first call and reused for all later constraints. Hydrogens are
    // completed on it and rings perceived before any wedge is chosen.
    if (!m_molecule) {
        corvane::AtomBondMap map;
        m_molecule = queryToMolecule(map, m_query);
        OEMoleculeBridge bridge(m_molecule.get());
        bridge.completeHydrogens();
        corvane::perceiveRings(*m_molecule, true);
    }
    const corvane::Molecule& molecule = *m_molecule;
    const auto& atoms = molecule.graph();
    // The query's atom ids index the copy directly, which relies on the conversion keeping the
    // atom order. Added hydrogens come after the query's atoms, so an index of count or more marks
    // one of them.
    const std::size_t centre = static_cast<std::size_t>(ids[0]);
    corvane::TetrahedralCentre record(molecule, atoms[centre], atoms[ids[1]], atoms[ids[2]],
                                      atoms[ids[3]], constraint.stereoValue());
    // A hydrogen placed here is not written: the wedge must draw the parity with that ligand
    // implicit, as a reader of the file sees it, and cannot be carried by its bond.
    if (const auto [vertex, found] = molecule.indexOfAtom(record.ligand1());
        found && vertex >= count)
        record.setLigands({}, record.ligand2(), record.ligand3(), record.ligand4());
    const corvane::BondPtr bond = record.preferredWedgeBond(molecule, 0);
    if (!bond)
        return {};
    const int wedge = record.wedgeCodeForBond(bond, molecule);
    // Which end is narrow is dropped here: the format puts the narrow end at the first atom of the
    // bond line, and the text builder orders the atoms from wedgeCentre.
    int code = 0;
    if (wedge == Bond::SolidNarrowAtSource || wedge == Bond::SolidNarrowAtTarget)
        code = 1;
    else if (wedge == Bond::HashedNarrowAtSource || wedge == Bond::HashedNarrowAtTarget)
        code = 6;
    if (code == 0)
        return {};
    const auto [edge, found] = molecule.edgeOfBond(bond);
    if (!found)
        return {};
    const std::size_t source = boost::source(edge, molecule.graph());
    const std::size_t other = source == centre ? boost::target(edge, molecule.graph()) : source;
    // A bond to an added hydrogen has no counterpart in the query, so it has no line that could
    // carry the wedge.
    if (other >= count)
        return {};
    // The edge found above belongs to the copy; the marks are keyed by the query's bond objects,
    // so the bond is looked up again by its two atoms.
    const auto [queryEdge, queryFound] = corvane::findEdge(m_query, centre, other);
    if (!queryFound)
        return {};
    return {m_query.graph()[queryEdge], code};
}

// Builds one record for each atom that the symbol column cannot describe. The symbols of all its
// element constraints are joined into one list, and atom numbers start at 1 as in the file.
std::vector<AtomListRecord> collectAtomLists(const SubstructureSearchQuery& query)
{
    std::vector<AtomListRecord> records;
    const auto& graph = query.graph();
    for (std::size_t vertex = 0; vertex < corvane::vertexCount(query); ++vertex) {
        if (!graph[vertex])
            continue;
        const auto constraints = findAtomConstraints<ElementTypeConstraint>(*graph[vertex]);
        if (!needsAtomList(constraints))
            continue;
        AtomListRecord record;
        record.atomNumber = static_cast<int>(vertex + 1);
        record.negated = constraints[0]->matchMode();
        for (const auto& constraint : constraints)
            for (corvane::ElementType type : constraint->elementTypes())
                record.symbols.push_back(corvane::elementSymbol(type));
        records.push_back(std::move(record));
    }
    return records;
}

// Gathers the marks that the text builder looks up by pointer: bond stereo codes, the centre each
// wedge starts from, and the stereo care flags of double bond ends.
QueryStereoMarks collectQueryStereoMarks(const SubstructureSearchQuery& query)
{
    QueryStereoMarks marks;
    const std::size_t count = corvane::vertexCount(query);
    QueryWedgeChooser chooser(query);
    for (const auto& constraint : findSubstructureConstraints<TetrahedralStereoConstraint>(query)) {
        const auto [bond, code] = chooser.wedgeFor(*constraint);
        if (!bond)
            continue;
        // Both maps are written together, so when two centres choose the same bond the later one
        // replaces code and centre alike and they stay consistent.
        marks.bondStereo[bond] = code;
        marks.wedgeCentre[bond] = static_cast<std::size_t>(constraint->atomId1());
    }
    std::set<QueryBondPtr> constrained;
    for (const auto& constraint : findSubstructureConstraints<DoubleBondStereoConstraint>(query)) {
        // The second and third atoms of the constraint are the ends of the double bond; the outer
        // two are its reference neighbours and are not needed for the marks.
        const QueryAtomId first = constraint->atomId2();
        const QueryAtomId second = constraint->atomId3();
        if (first >= count || second >= count)
            continue;
        if (constraint->stereoValue() == corvane::StereoEither) {
            const auto [edge, found] = corvane::findEdge(query, first, second);
            if (found && query.graph()[edge])
                marks.bondStereo[query.graph()[edge]] = 3;
        }
        // Both ends are flagged, since a reader compares the double bond's geometry only when each
        // end has the stereo care flag.
        for (const QueryAtomId id : {first, second})
            if (const QueryAtomPtr& atom = query.graph()[static_cast<std::size_t>(id)])
                marks.stereoCare[atom] = 1;
        const auto [edge, found] = corvane::findEdge(query, first, second);
        if (found && query.graph()[edge])
            constrained.insert(query.graph()[edge]);
    }
    // A double bond without a cis/trans constraint is open: written as "either", so that no
    // reader takes E or Z from the drawn coordinates.
    const auto& graph = query.graph();
    // Asks for the code that will be written, not the constraint itself, so a bond listed as
    // double or aromatic counts as double here too.
    const auto writtenDouble = [&](const auto& edge) {
        return graph[edge] && queryBondTypeCode(*graph[edge]) == 2;
    };
    for (const auto& edge :
         stereoCapableDoubleBonds(query, writtenDouble, [](std::size_t) { return true; }))
        if (constrained.count(graph[edge]) == 0)
            marks.bondStereo[graph[edge]] = 3;
    return marks;
}

// Gives "L" for an atom whose elements follow in an "M  ALS" line and "A" for any atom. Otherwise
// the first listed element is used, which is the only one as long as hasAtomList comes from
// collectAtomLists.
std::string queryAtomSymbol(const QueryAtom& atom, bool hasAtomList)
{
    if (hasAtomList)
        return "L";
    const auto constraints = findAtomConstraints<ElementTypeConstraint>(atom);
    if (constraints.empty() || (constraints.size() == 1 && constraints[0]->isUnrestricted()))
        return "A";
    const auto types = constraints[0]->elementTypes();
    return types.empty() ? "A" : corvane::elementSymbol(types[0]);
}

int queryAtomChargeValue(const QueryAtom& atom)
{
    int value = 0;
    return singleEqualTo<FormalChargeConstraint>(atom, value) ? value : 0;
}

int queryAtomHydrogenCode(const QueryAtom& atom)
{
    int value = 0;
    // The column is shifted by one so that 0 can mean no constraint: exactly zero hydrogens gives
    // 1, exactly two gives 3.
    return singleEqualTo<HydrogenCountConstraint>(atom, value) ? value + 1 : 0;
}

int queryAtomValenceCode(const QueryAtom& atom)
{
    int value = 0;
    if (!singleEqualTo<AtomValenceConstraint>(atom, value) || value < 0 || value > 14)
        return 0;
    // In this column 0 means unmarked, so a valence of zero has its own code, 15; that is why only
    // 1 to 14 are written as they are.
    return value == 0 ? 15 : value;
}

// Maps the bond's type constraint to the format's code: 1 to 3 for the plain orders, 4 aromatic, 5
// single or double, 6 single or aromatic, 7 double or aromatic, 8 any. A bond with no type
// constraint or with several becomes 8.
int queryBondTypeCode(const QueryBond& bond)
{
    const auto constraints = findBondConstraints<BondTypeConstraint>(bond);
    if (constraints.size() != 1)
        return 8;
    const auto types = constraints[0]->bondTypes();
    if (types.size() == 1) {
        switch (types[0]) {
        case Bond::Single:
            return 1;
        case Bond::Double:
            return 2;
        case Bond::Triple:
            return 3;
        case Bond::Aromatic:
            // A negated aromatic constraint is written as 5, single or double, the closest code to
            // "not aromatic".
            return constraints[0]->matchMode() == 0 ? 4 : 5;
        case Bond::AromaticSingle:
            return 6;
        case Bond::AromaticDouble:
            return 7;
        default:
            return 8;
        }
    }
    const auto holds = [&](Bond::Type type) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    // The pair must be tested before its members: single, double and aromatic together give 5,
    // whereas testing double first would narrow them to 2.
    if (holds(Bond::Single) && holds(Bond::Double))
        return 5;
    if (holds(Bond::Double))
        return 2;
    if (holds(Bond::Single))
        return 1;
    return 8;
}

std::string writeQueryMolfileV2000(const SubstructureSearchQuery& query)
{
    std::vector<std::string> droppedFeatures;
    return writeQueryMolfileV2000(query, droppedFeatures);
}

namespace {

/// The record with the given bond type codes, in edge-list order; empty when a value does not
/// fit its field.
std::string writeQueryMolfileText(const SubstructureSearchQuery& query,
                                  const std::vector<AtomListRecord>& atomLists,
                                  const QueryStereoMarks& marks, const std::vector<int>& typeCodes,
                                  std::vector<std::string>& droppedFeatures)
{
    const auto& graph = query.graph();
    const std::size_t atomCount = corvane::vertexCount(query);
    const std::size_t bondCount = corvane::edgeCount(query);
    // Flags by vertex index let the atom loop write "L" for exactly those atoms that get an "M
    // ALS" line at the end.
    std::vector<bool> hasAtomList(atomCount, false);
    for (const AtomListRecord& record : atomLists)
        hasAtomList[static_cast<std::size_t>(record.atomNumber - 1)] = true;

    bool fits = true;
    // A number too wide for its column would shift all the columns after it, so a single misfit
    // clears fits and the whole text is discarded at the end.
    const auto integer = [&fits](long long value, std::size_t width) {
        std::string field = formatIntField(value, width);
        fits = fits && fitsField(field, width);
        return field;
    };

    std::string text;
    text.reserve(80 * (atomCount + bondCount + atomLists.size()) + 128);
    std::string name = query.name();
    // The name fills the first header line; a line break in it would push the counts line out of
    // its fixed place.
    std::replace(name.begin(), name.end(), '\n', ' ');
    std::replace(name.begin(), name.end(), '\r', ' ');
    text += name + "\n  Brisvane\n\n";
    text += integer(static_cast<long long>(atomCount), 3) +
            integer(static_cast<long long>(bondCount), 3) + "  0  0  0  0  0  0  0  0999 V2000\n";

    for (std::size_t vertex = 0; vertex < atomCount; ++vertex) {
        const QueryAtomPtr& atom = graph[vertex];
        // A null atom is still written, from a default atom, because bonds and lists refer to
        // atoms by their line position.
        const QueryAtom empty;
        const QueryAtom& queryAtom = atom ? *atom : empty;
        const corvane::XYCoordinate& position = queryAtom.position();
        const bool defined = position.isDefined();
        // An undefined position is drawn at the origin. A coordinate of 100000 needs eleven
        // characters with its four decimals and makes the result empty.
        for (const float value : {defined ? position.x() : 0.0f, defined ? position.y() : 0.0f}) {
            const std::string field = formatFixedField(value, 4, 10);
            fits = fits && fitsCoordinate(field);
            text += field;
        }
        text += "    0.0000 ";
        text += padField(queryAtomSymbol(queryAtom, hasAtomList[vertex]), 3, 0);
        text += " 0";
        const int charge = queryAtomChargeValue(queryAtom);
        // The column counts down from 4: +1 becomes 3, -1 becomes 5 and -3 becomes 7, while 0
        // stands for no charge.
        text += integer(charge >= -3 && charge <= 3 && charge != 0 ? 4 - charge : 0, 3);
        text += "  0";
        text += integer(queryAtomHydrogenCode(queryAtom), 3);
        text += atom && marks.stereoCare.count(atom) ? "  1" : "  0";
        const int valence = queryAtomValenceCode(queryAtom);
        text += integer(valence, 3);
        reportUnwrittenCounts(queryAtom, valence, vertex + 1, droppedFeatures);
        text += "  0  0  0  0  0  0\n";
    }

    std::size_t bondIndex = 0;
    for (const auto& edge : corvane::edgeRange(query)) {
        const QueryBondPtr& bond = graph[edge];
        // typeCodes must hold one code per edge in the order of edgeRange; the index advances for
        // null bonds too, so codes and edges stay aligned.
        const int typeCode = typeCodes[bondIndex++];
        std::size_t first = boost::source(edge, graph);
        std::size_t second = boost::target(edge, graph);
        const auto centre = bond ? marks.wedgeCentre.find(bond) : marks.wedgeCentre.end();
        // The wedge starts at the first atom of the line, so a centre stored as the edge's target
        // is moved to the front.
        if (centre != marks.wedgeCentre.end() && centre->second == second)
            std::swap(first, second);
        const QueryBond empty;
        const QueryBond& queryBond = bond ? *bond : empty;
        const auto stereo = bond ? marks.bondStereo.find(bond) : marks.bondStereo.end();
        int topology = 0;
        const auto cyclicity = findBondConstraints<BondCyclicityConstraint>(queryBond);
        if (cyclicity.size() == 1)
            topology = cyclicity[0]->constraintValue() == 0 ? 1 : 2;
        // A bond without a mark gets stereo 0. The topology column is 1 for a ring bond, 2 for a
        // chain bond and 0 when there is no single cyclicity constraint.
        text += integer(static_cast<long long>(first + 1), 3) +
                integer(static_cast<long long>(second + 1), 3) + integer(typeCode, 3) +
                integer(stereo == marks.bondStereo.end() ? 0 : stereo->second, 3) + "  0" +
                integer(topology, 3) + "  0\n";
    }

    for (const AtomListRecord& record : atomLists) {
        // For atom 3 with the list C, N this gives "M  ALS   3  2 F " followed by the symbols in
        // fields of four characters; T marks a negated list.
        text += "M  ALS " + integer(record.atomNumber, 3) +
                integer(static_cast<long long>(record.symbols.size()), 3) + " " +
                (record.negated != 0 ? "T" : "F") + " ";
        for (const std::string& symbol : record.symbols)
            text += padField(symbol, 4, 0);
        text += '\n';
    }
    text += "M  END\n$$$$\n";
    return fits ? text : std::string();
}

/// True for a bond whose only type is single or double inside an aromatic system.
bool isAromaticSystemBond(const QueryBond& bond)
{
    const auto constraints = findBondConstraints<BondTypeConstraint>(bond);
    if (constraints.size() != 1 || constraints[0]->matchMode() != 0)
        return false;
    const auto types = constraints[0]->bondTypes();
    return types.size() == 1 &&
           (types[0] == Bond::AromaticSingle || types[0] == Bond::AromaticDouble);
}

/// False when a reader that Kekulizes the aromatic bonds of the text, as RDKit does when it
/// reads a molfile, finds no Kekulé form for them.
bool aromaticBondsKekulize(const std::string& text)
{
    toolkit::ToolkitMolecule molecule;
    // A text the toolkit cannot read counts as passing: the question is only about Kekulé forms,
    // and weaker bond codes are tried only when that step itself fails.
    return !molecule.readMolfile(text) || molecule.kekulize();
}

} // namespace

std::string writeQueryMolfileV2000(const SubstructureSearchQuery& query,
                                   std::vector<std::string>& droppedFeatures)
{
    droppedFeatures.clear();
    const auto& graph = query.graph();
    // Counts and atom numbers have three-character columns, so larger queries are refused before
    // any work is done.
    if (corvane::vertexCount(query) > 999 || corvane::edgeCount(query) > 999)
        return {};
    const std::vector<AtomListRecord> atomLists = collectAtomLists(query);
    const QueryStereoMarks marks = collectQueryStereoMarks(query);

    // A bond of a drawn aromatic system is aromatic, as the query searches it; single or
    // aromatic (double or aromatic) only where a reader finds no Kekulé form for the system.
    std::vector<int> typeCodes;
    std::vector<int> aromaticSystemCodes;
    for (const auto& edge : corvane::edgeRange(query)) {
        const QueryBondPtr& bond = graph[edge];
        typeCodes.push_back(queryBondTypeCode(bond ? *bond : QueryBond()));
        // The two code lists differ only at bonds typed as single or double within an aromatic
        // system: those have 4 here and 6 or 7 in typeCodes.
        aromaticSystemCodes.push_back(bond && isAromaticSystemBond(*bond) ? 4 : typeCodes.back());
    }
    std::string text =
        writeQueryMolfileText(query, atomLists, marks, aromaticSystemCodes, droppedFeatures);
    if (aromaticBondsKekulize(text))
        return text;
    // With equal lists the second text would be the same as the first, so it is skipped. Otherwise
    // the feature list is cleared first, because the builder appends its reports on every run.
    if (aromaticSystemCodes != typeCodes) {
        droppedFeatures.clear();
        text = writeQueryMolfileText(query, atomLists, marks, typeCodes, droppedFeatures);
        droppedFeatures.push_back("aromatic type of bonds in a ring system without a Kekule form");
        if (aromaticBondsKekulize(text))
            return text;
    }
    // Aromatic bonds that no Kekulé form fits (a pyrrole nitrogen drawn without its hydrogen)
    // are written as any bond, so that the file still reads.
    for (std::size_t index = 0; index < typeCodes.size(); ++index)
        if (typeCodes[index] == 4) {
            typeCodes[index] = 8;
            droppedFeatures.push_back("aromatic type of bond " + std::to_string(index + 1));
        }
    // The atom reports of the previous run are already in droppedFeatures, so this run writes them
    // to a list that is thrown away instead of repeating them.
    std::vector<std::string> unchanged;
    return writeQueryMolfileText(query, atomLists, marks, typeCodes, unchanged);
}
