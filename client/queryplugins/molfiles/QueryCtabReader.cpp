/*
 * Turns a V2000 or V3000 connection table into a substructure query in two stages. A table reader
 * first fills plain atom and bond records, and buildQuery makes the query only once the whole
 * table has been read. A TableError thrown at any point in the reading abandons the records, and
 * the reader is left with an empty query. Bonds refer to atoms by zero-based position in the atom
 * vector, so atoms must stay in table order from reading through to the query's vertices.
 */
#include "molfiles/QueryCtabReader.h"

#include "chemistry/Annotations.h"
#include "molfiles/MolfileColumns.h"
#include "molfiles/V3000AtomProperties.h"
#include "query/BondConstraints.h"
#include "query/Conditions.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

/// One atom of the table before it becomes a query atom: position, element, map number and the
/// values of its charge, hydrogen count, valence and mass.
struct AtomRecord : QueryAtomValues
{
    // Only the two drawing coordinates are kept; neither table format's z value is read.
    float x = 0.0f;
    float y = 0.0f;
    /// Empty for a list atom whose list has not been read yet.
    boost::shared_ptr<ElementTypeConstraint> element;
    // Zero means the atom carries no map number, and buildQuery then sets none.
    unsigned int mapNumber = 0;
};

/// A failed table; caught at the reader's entry.
struct TableError
{
};

// One bond of the table. The ends are zero-based positions in the atom records, while type and
// topology keep the table's own codes until buildQuery turns them into constraints. A topology of
// zero adds no constraint.
struct BondRecord
{
    std::size_t first = 0;
    std::size_t second = 0;
    int type = 0;
    int topology = 0;
    bool either = false;
};

/// Appends the bond; a second bond between the same two atoms fails the table.
void addBondRecord(std::vector<BondRecord>& bonds,
                   std::set<std::pair<std::size_t, std::size_t>>& joined, const BondRecord& record)
{
    // Ordering the two ends makes the key independent of direction, so a bond 2-5 followed by a
    // bond 5-2 counts as a repeat.
    if (!joined.insert(std::minmax(record.first, record.second)).second)
        throw TableError{};
    bonds.push_back(record);
}

// Bounds the charges taken from "M  CHG" lines. The charge codes of the V2000 atom block need no
// check, as they give only -3 to +3.
constexpr int maximumCharge = 15;

bool chargeInRange(int charge)
{
    return charge >= -maximumCharge && charge <= maximumCharge;
}

// For lines the table must have: running out of input fails the table. The property block calls
// std::getline directly instead, because there the end of input is the normal end.
std::string nextLine(std::istream& input)
{
    std::string line;
    if (!std::getline(input, line))
        throw TableError{};
    return line;
}

// Match mode 0 accepts the listed elements and mode 1 accepts everything but them. An empty list
// in mode 0 accepts any element.
boost::shared_ptr<ElementTypeConstraint>
makeElementConstraint(std::vector<corvane::ElementType> list, int matchMode)
{
    auto constraint = boost::make_shared<ElementTypeConstraint>();
    constraint->addElementTypes(list);
    constraint->setMatchMode(matchMode);
    return constraint;
}

/// "A" any element, "Q" neither carbon nor hydrogen.
boost::shared_ptr<ElementTypeConstraint> genericAtomConstraint(const std::string& symbol)
{
    if (symbol == "A")
        return makeElementConstraint({}, 0);
    if (symbol == "Q")
        return makeElementConstraint({static_cast<corvane::ElementType>(6), corvane::Hydrogen}, 1);
    // Empty tells the caller that the symbol is not generic and has to be read as an element or a
    // list.
    return {};
}

/// The mass number of an atom-block mass difference, from the element's default mass number.
std::optional<int> massFromDifference(const ElementTypeConstraint& element, int difference)
{
    const std::vector<corvane::ElementType> types = element.elementTypes();
    // A mass can be derived only for exactly one, non-negated, real element. "A", "Q" and a
    // difference of zero therefore leave the mass unconstrained. With a default mass number of 12,
    // a difference of 1 gives 13.
    if (difference == 0 || types.size() != 1 || element.matchMode() != 0 || types[0] < 1 ||
        types[0] > 118)
        return std::nullopt;
    const int mass = corvane::defaultMassNumber(types[0]) + difference;
    // A negative difference can exceed a light element's default mass number; such a result is
    // dropped rather than failing the table.
    return mass > 0 ? std::optional<int>(mass) : std::nullopt;
}

/// The MDL bond type as a bond-type constraint: 1, 2, 3 and 4 (aromatic) name one type; 5, 6 and
/// 7 name two (single or double, single or aromatic, double or aromatic); 8 and any other code
/// leave the type open.
boost::shared_ptr<BondTypeConstraint> bondTypeConstraint(int code)
{
    using corvane::Bond;
    auto constraint = boost::make_shared<BondTypeConstraint>();
    const auto add = [&](Bond::Type type) {
        constraint->addBondType(type);
    };
    switch (code) {
    case 1:
        add(Bond::Single);
        break;
    case 2:
        add(Bond::Double);
        break;
    case 3:
        add(Bond::Triple);
        break;
    case 4:
        add(Bond::Aromatic);
        break;
    case 5:
        add(Bond::Single);
        add(Bond::Double);
        break;
    case 6:
        add(Bond::Single);
        add(Bond::Aromatic);
        break;
    case 7:
        add(Bond::Double);
        add(Bond::Aromatic);
        break;
    // Adds no type, so the constraint goes onto the bond empty.
    default:
        break;
    }
    return constraint;
}

// Adds the atoms in record order, so that the positions stored in the bond records can be passed
// to addBond unchanged. Expects checked records: bond ends within range, no repeated bonds and an
// element constraint on each atom.
SubstructureSearchQueryPtr buildQuery(const std::vector<AtomRecord>& atoms,
                                      const std::vector<BondRecord>& bonds)
{
    auto query = boost::make_shared<SubstructureSearchQuery>();
    for (const AtomRecord& record : atoms) {
        auto atom = boost::make_shared<QueryAtom>();
        atom->setPosition(corvane::XYCoordinate(record.x, record.y));
        // The optional separates "not stated" from zero: an unset charge adds no constraint, while
        // a stored 0 demands a neutral atom. Hydrogen count and valence work the same way.
        if (record.charge)
            atom->addConstraint(boost::make_shared<FormalChargeConstraint>(
                Conditions::makeEqualTo(*record.charge)));
        if (record.hydrogens)
            atom->addConstraint(boost::make_shared<HydrogenCountConstraint>(
                Conditions::makeEqualTo(*record.hydrogens)));
        if (record.valence)
            atom->addConstraint(boost::make_shared<AtomValenceConstraint>(
                Conditions::makeEqualTo(*record.valence)));
        atom->addConstraint(record.element);
        if (record.mass)
            atom->addConstraint(
                boost::make_shared<MassNumberConstraint>(Conditions::makeEqualTo(*record.mass)));
        if (record.mapNumber > 0)
            corvane::setReactionMapId(*atom, record.mapNumber);
        query->addAtom(atom);
    }
    // Held back until the bonds are all in, because the stereo constraint needs a further
    // neighbour at each end of the double bond, and the bond to that neighbour may come later in
    // the table.
    std::vector<SubstructureSearchQuery::Edge> eitherBonds;
    for (const BondRecord& record : bonds) {
        auto bond = boost::make_shared<QueryBond>();
        bond->addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                        bondTypeConstraint(record.type));
        // Topology 1 becomes 0 in the constraint and any higher code becomes 1.
        if (record.topology > 0)
            bond->addConstraintWithOperator(
                chemistry::HighPrecedenceAnd,
                boost::make_shared<BondCyclicityConstraint>(record.topology == 1 ? 0 : 1));
        const auto [edge, added] = query->addBond(record.first, record.second, bond);
        if (added && record.either)
            eitherBonds.push_back(edge);
    }
    for (const auto& edge : eitherBonds)
        query->addSubstructureConstraint(makeEitherDoubleBondStereo(*query, edge));
    return query;
}

/// The elements of an "M  ALS" line: count in columns 11-13, flag in 15-16, four-column
/// entries from column 17. Blank entries are left out.
boost::shared_ptr<ElementTypeConstraint> atomListConstraint(const std::string& line)
{
    const int count = columnInt(line, 11, 3);
    std::vector<corvane::ElementType> elements;
    for (int entry = 0; entry < count; ++entry) {
        // Columns count from one: the first entry starts at column 17, the second at 21, the third
        // at 25.
        const std::size_t column = 17 + 4 * static_cast<std::size_t>(entry);
        // A count larger than the entries present ends the reading here instead of running past
        // the line.
        if (column > line.size())
            break;
        const std::string symbol = columnText(line, column, 4);
        if (!symbol.empty())
            elements.push_back(corvane::elementTypeFromSymbol(symbol));
    }
    // No usable entry gives an empty result, which makes readV2000Table fail the table at its
    // final check.
    if (elements.empty())
        return {};
    // Only "F" makes the list one of allowed elements; any other flag, a blank one included, makes
    // it one of excluded elements.
    return makeElementConstraint(elements, columnText(line, 15, 2) == "F" ? 0 : 1);
}

// Reads the header, counts line, atom block, bond block and property block strictly in that order.
// The property block comes last because its lines overwrite values the atom block has set.
void readV2000Table(std::istream& input, std::vector<AtomRecord>& atoms,
                    std::vector<BondRecord>& bonds)
{
    for (int header = 0; header < 3; ++header)
        nextLine(input);
    std::string counts = nextLine(input);
    rightTrim(counts);
    // Trailing blanks were trimmed first, so the line must have real text as far as column 39,
    // where the version stamp ends.
    if (counts.size() < 39)
        throw TableError{};
    const int atomCount = columnInt(counts, 1, 3);
    const int bondCount = columnInt(counts, 4, 3);

    // Positions of the "L" atoms in table order, waiting for their "M  ALS" lines.
    std::vector<std::size_t> listAtoms;
    for (int number = 1; number <= atomCount; ++number) {
        std::string line = nextLine(input);
        rightTrim(line);
        AtomRecord record;
        record.x = static_cast<float>(columnDouble(line, 1, 10));
        record.y = static_cast<float>(columnDouble(line, 11, 10));
        const int chargeCode = columnInt(line, 37, 3);
        // The codes run downwards from +3: 1 gives +3, 3 gives +1, 5 gives -1 and 7 gives -3. Code
        // 0 leaves the charge unconstrained.
        if (chargeCode >= 1 && chargeCode <= 7)
            record.charge = 4 - chargeCode;
        const int hydrogenCode = columnInt(line, 43, 3);
        // The code is the count plus one, so 1 demands no hydrogens, 2 demands one, and 0 demands
        // nothing.
        if (hydrogenCode > 0)
            record.hydrogens = hydrogenCode - 1;
        // Valence 15 stands for zero.
        const int valence = columnInt(line, 49, 3);
        if (valence > 0)
            record.valence = valence == 15 ? 0 : valence;
        const std::string symbol = columnText(line, 32, 3);
        // The atom block does not hold the list itself, so the element stays empty until the
        // property block supplies it.
        if (symbol == "L")
            listAtoms.push_back(atoms.size());
        else if (!(record.element = genericAtomConstraint(symbol)))
            record.element = makeElementConstraint({corvane::elementTypeFromSymbol(symbol)}, 0);
        // List atoms have no element yet and so get no mass here; an "M  ISO" line can still give
        // them one.
        if (record.element)
            record.mass = massFromDifference(*record.element, columnInt(line, 35, 2));
        const int mapNumber = columnInt(line, 61, 3);
        if (mapNumber > 0)
            record.mapNumber = static_cast<unsigned int>(mapNumber);
        atoms.push_back(std::move(record));
    }

    std::set<std::pair<std::size_t, std::size_t>> joined;
    for (int number = 1; number <= bondCount; ++number) {
        std::string line = nextLine(input);
        rightTrim(line);
        BondRecord record;
        const int first = columnInt(line, 1, 3);
        const int second = columnInt(line, 4, 3);
        // Each atom line was either stored or failed the table, so atomCount equals the size of
        // the atom vector and the check keeps the positions inside it.
        if (first < 1 || first > atomCount || second < 1 || second > atomCount || first == second)
            throw TableError{};
        // The table numbers atoms from one, the records from zero.
        record.first = static_cast<std::size_t>(first - 1);
        record.second = static_cast<std::size_t>(second - 1);
        record.type = columnInt(line, 7, 3);
        // Stereo code 3 marks a double bond that may be cis or trans.
        record.either = columnInt(line, 10, 3) == 3;
        record.topology = columnInt(line, 16, 3);
        addBondRecord(bonds, joined, record);
    }

    // The property block, up to the end of the component's text.
    bool chargesReset = false;
    std::size_t nextListAtom = 0;
    std::vector<std::pair<int, int>> entries;
    // Null for a number outside the table, so a property entry naming an absent atom is skipped
    // without failing the table.
    const auto atomAt = [&atoms](int number) -> AtomRecord* {
        return number >= 1 && static_cast<std::size_t>(number) <= atoms.size()
                   ? &atoms[static_cast<std::size_t>(number - 1)]
                   : nullptr;
    };
    std::string line;
    while (std::getline(input, line)) {
        if (readPropertyEntries(line, "M  CHG", entries)) {
            // The first charge line supersedes every charge of the atom block.
            if (!chargesReset) {
                // Atoms that the charge lines don't name end up unconstrained, not neutral. An
                // atom with code 3 (+1) loses that charge unless an entry restates it. Later
                // charge lines add to the first, as the reset happens once.
                for (AtomRecord& atom : atoms)
                    atom.charge.reset();
                chargesReset = true;
            }
            for (const auto& [atomNumber, charge] : entries)
                if (AtomRecord* atom = atomAt(atomNumber); atom && chargeInRange(charge))
                    atom->charge = charge;
        } else if (readPropertyEntries(line, "M  ISO", entries)) {
            // These are absolute masses and replace the one derived from the mass difference.
            // Unlike charges, the masses of atoms not named here are kept.
            for (const auto& [atomNumber, mass] : entries)
                if (AtomRecord* atom = atomAt(atomNumber); atom && mass > 0)
                    atom->mass = mass;
        } else if (line.compare(0, 6, "M  ALS") == 0 && nextListAtom < listAtoms.size()) {
            // The i-th list line belongs to the i-th list atom, whatever atom it names.
            atoms[listAtoms[nextListAtom++]].element = atomListConstraint(line);
        }
    }
    // A list atom without its list would match any atom.
    for (std::size_t index : listAtoms)
        if (!atoms[index].element)
            throw TableError{};
}

/// The next V3000 line with its continuation lines joined on.
std::string nextV3000Line(std::istream& input)
{
    // For the lines before the atom block, which must be present. The block loops call
    // readV3000Line themselves, since for them the end of input just ends the loop.
    std::string line;
    if (!readV3000Line(input, line))
        throw TableError{};
    return line;
}

// Reads two leading lines, then the atom block and, if there is one, the bond block. The atom loop
// ends at "END ATOM" or the end of input, not at the stated count.
void readV3000Table(std::istream& input, std::vector<AtomRecord>& atoms,
                    std::vector<BondRecord>& bonds)
{
    nextV3000Line(input);
    const std::vector<std::string> counts = splitTokens(nextV3000Line(input));
    if (counts.size() < 4)
        throw TableError{};
    // The token helpers count from one: "M", "V30" and "COUNTS" come first, so the atom count is
    // token 4.
    const int atomCount = tokenInt(counts, 4);

    std::string line;
    while (readV3000Line(input, line)) {
        std::vector<std::string> tokens = splitTokens(line);
        if (tokensAreWords(tokens, "BEGIN", "ATOM"))
            continue;
        if (tokensAreWords(tokens, "END", "ATOM"))
            break;
        // Must come before the length check and the reads below: an atom type split over several
        // tokens would shift the coordinates and map number from their places.
        joinV3000AtomType(tokens);
        if (tokens.size() < v3000AtomLineTokens)
            throw TableError{};
        AtomRecord record;
        // Indexing counts from zero, so this is token 4 of the line, just before the coordinates
        // in tokens 5 and 6.
        const std::string& type = tokens[3];
        if (!(record.element = genericAtomConstraint(type)))
            record.element = elementTypeConstraintFromV3000Type(type);
        record.x = static_cast<float>(tokenDouble(tokens, 5));
        record.y = static_cast<float>(tokenDouble(tokens, 6));
        const int mapNumber = tokenInt(tokens, 8);
        if (mapNumber > 0)
            record.mapNumber = static_cast<unsigned int>(mapNumber);
        // Fills the charge, hydrogen count, valence and mass that the record inherits from
        // QueryAtomValues.
        if (!readV3000AtomProperties(tokens, record))
            throw TableError{};
        atoms.push_back(std::move(record));
    }

    // A table without a bond block is accepted and gives a query of unconnected atoms. Otherwise
    // the "BEGIN BOND" line has now been consumed.
    if (!skipToV3000BondBlock(input))
        return;
    // The stated count and the number of atoms read may differ here. Taking the smaller keeps bond
    // ends inside the vector: with 10 stated and 8 read, a bond to atom 9 fails the table.
    const int atomLimit = std::min(atomCount, static_cast<int>(atoms.size()));
    std::set<std::pair<std::size_t, std::size_t>> joined;
    while (readV3000Line(input, line)) {
        const std::vector<std::string> tokens = splitTokens(line);
        if (tokensAreWords(tokens, "BEGIN", "BOND"))
            continue;
        if (tokensAreWords(tokens, "END", "BOND"))
            break;
        if (tokens.size() < 6)
            throw TableError{};
        const int first = tokenInt(tokens, 5);
        const int second = tokenInt(tokens, 6);
        if (first < 1 || first > atomLimit || second < 1 || second > atomLimit || first == second)
            throw TableError{};
        BondRecord record;
        record.first = static_cast<std::size_t>(first - 1);
        record.second = static_cast<std::size_t>(second - 1);
        record.type = tokenInt(tokens, 4);
        record.topology = tokenKeyValue(tokens, "TOPO");
        record.either = record.type == 2 && tokenKeyValue(tokens, "STBOX") == 0;
        addBondRecord(bonds, joined, record);
    }
}

using TableReader = void (*)(std::istream&, std::vector<AtomRecord>&, std::vector<BondRecord>&);

/// The query of the table, empty when the table fails.
SubstructureSearchQueryPtr readTable(std::istream& input, TableReader read)
{
    // The records are local, so a table that fails halfway leaves no trace in the result. Only
    // TableError is turned into an empty query; any other exception passes to the caller.
    std::vector<AtomRecord> atoms;
    std::vector<BondRecord> bonds;
    try {
        read(input, atoms, bonds);
    } catch (const TableError&) {
        return {};
    }
    return buildQuery(atoms, bonds);
}

} // namespace

// Replaces the query of any earlier read, also on failure, when it becomes empty.
void QueryCtabReader::readV2000(std::istream& input)
{
    m_query = readTable(input, readV2000Table);
}

void QueryCtabReader::readV3000(std::istream& input)
{
    m_query = readTable(input, readV3000Table);
}

// Consumes lines up to and including "BEGIN BOND", leaving the stream at the first bond line. When
// there is no such line, the rest of the input has been used up.
bool skipToV3000BondBlock(std::istream& input)
{
    std::string line;
    while (readV3000Line(input, line))
        if (tokensAreWords(splitTokens(line), "BEGIN", "BOND"))
            return true;
    return false;
}

// Handles a plain symbol such as "C", a list such as "[N,O]" and a negated list such as
// "NOT[N,O]". The result is never null, which buildQuery relies on.
boost::shared_ptr<ElementTypeConstraint> elementTypeConstraintFromV3000Type(const std::string& type)
{
    auto constraint = boost::make_shared<ElementTypeConstraint>();
    const bool negated = type.find("NOT") != std::string::npos;
    if (negated)
        constraint->setMatchMode(1);
    const std::size_t open = type.rfind('[');
    if (!negated && open == std::string::npos) {
        constraint->addElementType(corvane::elementTypeFromSymbol(type));
        return constraint;
    }
    if (open == std::string::npos)
        return constraint;
    const std::size_t close = type.rfind(']');
    // A list without its closing bracket is read to the end of the text.
    const std::size_t end = close == std::string::npos || close < open ? type.size() : close;
    std::string symbol;
    // Runs one step past the last character and treats that position as a comma, so the last
    // symbol is stored too. In "[N,O]" the end is 4: the comma at 2 stores N and the step at 4
    // stores O.
    for (std::size_t position = open + 1; position <= end; ++position) {
        const char c = position < end ? type[position] : ',';
        if (c == ',') {
            // Doubled or trailing commas leave an empty symbol, which is skipped.
            if (!symbol.empty())
                constraint->addElementType(corvane::elementTypeFromSymbol(symbol));
            symbol.clear();
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            // Only letters are collected, so blanks around a symbol drop out: "[N, O]" reads the
            // same as "[N,O]".
            symbol += c;
        }
    }
    return constraint;
}

// Describes the double bond by one further neighbour at each end, looked up in the query graph, so
// the bonds around it must have been added before the call.
boost::shared_ptr<DoubleBondStereoConstraint>
makeEitherDoubleBondStereo(const SubstructureSearchQuery& query,
                           const SubstructureSearchQuery::Edge& bond)
{
    const auto& graph = query.graph();
    const std::size_t u = boost::source(bond, graph);
    const std::size_t v = boost::target(bond, graph);
    // The first neighbour in graph order other than the double bond's opposite end. As no
    // configuration is ruled out, it does not matter which substituent is picked.
    const auto firstOther = [&](std::size_t vertex,
                                std::size_t excluded) -> std::optional<std::size_t> {
        for (const std::size_t neighbour : corvane::adjacentVertexRange(query, vertex))
            if (neighbour != excluded)
                return neighbour;
        return std::nullopt;
    };
    const auto x = firstOther(u, v);
    const auto y = firstOther(v, u);
    // Without a substituent at both ends there is no cis or trans to describe, and the result is
    // empty.
    if (!x || !y)
        return {};
    // "Either" leaves the configuration open: cis, trans and unspecified bonds all match.
    auto constraint = boost::make_shared<DoubleBondStereoConstraint>(*x, u, v, *y, 3);
    constraint->setMatchUnspecified(true);
    return constraint;
}
