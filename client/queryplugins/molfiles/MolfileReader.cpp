/*
 * Reads one molfile or SD record at a time from a stream into a molecule, its header lines and its
 * data items. readRecord() picks the V2000 or V3000 reader by the version on the counts line; both
 * fill atoms first, then bonds, then the stereo that depends on the bonds. The stages share the
 * line buffer m_line and one pushed-back line: a stage that meets a line belonging to a later one
 * returns it with pushBack(). That hand-over keeps the stream aligned on record boundaries, even
 * when a table is cut short.
 */
#include "molfiles/MolfileReader.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/EitherStereo.h"
#include "molfiles/MolfileColumns.h"
#include "molfiles/V3000AtomProperties.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

using corvane::Atom;
using corvane::AtomPtr;
using corvane::Bond;
using corvane::BondPtr;
using corvane::Molecule;
using corvane::MoleculePtr;
using corvane::StereoGroup;

namespace {

const char ctabIndexKey[] = "CTabIndex";

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

/// A "$$$$" line: more than 3 characters containing "$$$$".
bool isRecordEnd(std::string_view line)
{
    return line.size() > 3 && line.find("$$$$") != std::string_view::npos;
}

/// A line at which a connection table or its property block has certainly ended: "M  END", the
/// record's end or a data item header.
bool endsConnectionTable(std::string_view line)
{
    return startsWith(line, "M  END") || isRecordEnd(line) || isDataItemHeader(line);
}

/// The version field (columns 34-39) of a counts line longer than 38 characters holds the text.
bool countsLineHasVersion(const std::string& countsLine, std::string_view version)
{
    return countsLine.size() > 38 &&
           std::string_view(countsLine).substr(33, 6).find(version) != std::string_view::npos;
}

/// Sets the position of an atom read with the given dimension code; with code 0 an atom with
/// z != 0 starts the 3D atoms (firstAtomIn3D is then set).
void placeAtom(Atom& atom, double x, double y, double z, int dimension, bool& in3D)
{
    // Once set, in3D stays set for the rest of the table, so later atoms with z = 0 get a 3D
    // position too.
    if (dimension == 0 && !in3D && z != 0.0)
        in3D = true;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (dimension == 2 || (dimension == 0 && in3D))
        atom.setPosition3D({fx, fy, static_cast<float>(z)});
    else
        atom.setPosition({fx, fy});
}

/// The atom-block mass difference, counted from the element's default mass number.
void setMassDifference(Atom& atom, int difference)
{
    const corvane::ElementType element = atom.elementType();
    // Atoms outside the elements 1 to 118 have no default mass to count from and stay as they are.
    // With a default of 12, a difference of 1 gives mass 13.
    if (element < 1 || element > 118)
        return;
    const int mass = corvane::defaultMassNumber(element) + difference;
    if (mass > 0)
        atom.setIsotope(corvane::Isotope(element, mass));
}

void setMassNumber(Atom& atom, int mass)
{
    if (mass > 0 && mass < corvane::unsetMassNumber)
        atom.setIsotope(corvane::Isotope(atom.elementType(), mass));
}

void setWedgeGroups(const std::vector<AtomPtr>& wedgeAtoms)
{
    for (const AtomPtr& atom : wedgeAtoms)
        atom->setStereoGroup(StereoGroup(StereoGroup::AndGroup, 1));
}

} // namespace

MolfileReader::MolfileReader() : m_sdFileData(std::make_shared<SDFileData>()) {}

MolfileReader::~MolfileReader() = default;

// Every stage reads through here, so that a pushed-back line comes out before the stream is
// touched again.
bool MolfileReader::nextLine(std::istream& input, std::string& line)
{
    if (m_hasPendingLine) {
        line.swap(m_pendingLine);
        m_hasPendingLine = false;
        return true;
    }
    return static_cast<bool>(std::getline(input, line));
}

// Joins continuation lines as readV3000Line() does, but takes them from nextLine(), so a line
// pushed back by an earlier pass is seen first.
bool MolfileReader::nextV3000Line(std::istream& input, std::string& line)
{
    if (!nextLine(input, line))
        return false;
    std::string next;
    while (continuesOnNextLine(line) && nextLine(input, next))
        joinContinuationLine(line, next);
    return true;
}

// There is room for one line only: a second call without a nextLine() in between would overwrite
// the first.
void MolfileReader::pushBack(const std::string& line)
{
    m_pendingLine = line;
    m_hasPendingLine = true;
}

MolfileRecord& MolfileReader::readRecord(MolfileRecord& record, std::istream& input)
{
    record.clear();
    // A pushed-back line belongs to the record it came from and must not become the name of this
    // one; input may even be another stream.
    m_hasPendingLine = false;
    std::string header[3];
    bool complete = true;
    for (std::string& line : header) {
        line.clear();
        // After the input ends, the remaining header lines stay empty, but all three are still
        // stored in the record.
        if (complete && !nextLine(input, line))
            complete = false;
        rightTrim(line);
    }
    record.setName(header[0]);
    record.setHeaderLine2(header[1]);
    record.setComment(header[2]);
    const int dimension = record.dimension();

    std::string countsLine;
    if (!complete || !nextLine(input, countsLine))
        return record;
    rightTrim(countsLine);

    MoleculePtr molecule;
    if (countsLineHasVersion(countsLine, "V2000"))
        molecule = readV2000(input, countsLine, dimension);
    else if (countsLineHasVersion(countsLine, "V3000"))
        molecule = readV3000(input, countsLine, dimension);

    if (molecule) {
        record.setMolecule(molecule);
        readDataItems(input, record);
    } else {
        // A failed table leaves the stream somewhere inside the record. The rest is skipped so
        // that the next call starts at the next record's name line.
        skipPastRecordEnd(input);
    }
    m_hasPendingLine = false;
    return record;
}

void MolfileReader::skipPastRecordEnd(std::istream& input)
{
    while (nextLine(input, m_line))
        if (isRecordEnd(rightTrimmed(m_line)))
            return;
}

MoleculePtr MolfileReader::readV2000(std::istream& input, const std::string& countsLine,
                                     int dimension)
{
    if (!countsLineHasVersion(countsLine, "V2000"))
        return {};
    const int atomCount = columnInt(countsLine, 1, 3);
    const int bondCount = columnInt(countsLine, 4, 3);
    const int chiral = columnInt(countsLine, 13, 3);
    auto molecule = boost::make_shared<Molecule>(m_uuidGenerator());

    AtomParities parities;
    std::vector<AtomPtr> atoms;
    // A negative count would turn into a huge size; it reserves nothing, and the loop below does
    // not run.
    atoms.reserve(static_cast<std::size_t>(std::max(atomCount, 0)));
    bool in3D = false;
    std::size_t firstAtomIn3D = 0;
    for (int number = 1; number <= atomCount; ++number) {
        if (!nextLine(input, m_line)) {
            m_status = StatusTruncatedTable;
            return {};
        }
        rightTrim(m_line);
        if (endsConnectionTable(m_line)) {
            // The counts line promised more atoms than there are. The line goes back because it
            // may be the "$$$$" that skipPastRecordEnd() has to find; if it were lost, the
            // following record would be skipped as well.
            pushBack(m_line);
            m_status = StatusTruncatedTable;
            return {};
        }
        const std::string symbol = columnText(m_line, 32, 3);
        auto atom = boost::make_shared<Atom>(symbol);
        const bool wasIn3D = in3D;
        placeAtom(*atom, columnDouble(m_line, 1, 10), columnDouble(m_line, 11, 10),
                  columnDouble(m_line, 21, 10), dimension, in3D);
        if (in3D && !wasIn3D)
            firstAtomIn3D = atoms.size();
        const int massDifference = columnInt(m_line, 35, 2);
        if (massDifference != 0)
            setMassDifference(*atom, massDifference);
        const int chargeCode = columnInt(m_line, 37, 3);
        // Codes 1 to 7 stand for 4 - code: 1 gives +3, 3 gives +1, 5 gives -1 and 7 gives -3. Any
        // other value is taken as the charge itself, so 0 stays 0.
        atom->setFormalCharge(chargeCode >= 1 && chargeCode <= 7 ? 4 - chargeCode : chargeCode);
        atom->setName(symbol + std::to_string(number));
        const int parity = columnInt(m_line, 40, 3);
        if ((m_options & KeepAtomParities) && parity != 0)
            parities.emplace_back(atom, parity);
        if (m_options & StoreAtomIndex)
            atom->setArchivedInt(ctabIndexKey, number);
        // Atoms are added in file order without gaps, which is why the bonds below can use atom
        // number - 1 as the vertex.
        molecule->addAtom(atom);
        atoms.push_back(atom);
    }
    // With z values 0, 0, 1.2, 0 and dimension code 0, the first two atoms were given 2D positions
    // before the third showed the table to be 3D. firstAtomIn3D is then 2, and atoms 0 and 1 are
    // moved over here.
    if (dimension == 0 && in3D)
        for (std::size_t index = 0; index < firstAtomIn3D; ++index)
            promoteTo3D(*atoms[index]);

    bool hasWedge = false;
    for (int number = 1; number <= bondCount; ++number) {
        if (!nextLine(input, m_line)) {
            m_status = StatusTruncatedTable;
            return {};
        }
        rightTrim(m_line);
        // A line that is no bond line fails the range test below without a check of its own: "M
        // END" has "M  " in columns 1 to 3, which reads as 0.
        const int a1 = columnInt(m_line, 1, 3);
        const int a2 = columnInt(m_line, 4, 3);
        // A bond to the atom itself, or a second bond between two atoms, ends the table.
        if (a1 < 1 || a1 > atomCount || a2 < 1 || a2 > atomCount || a1 == a2 ||
            corvane::findEdge(*molecule, static_cast<std::size_t>(a1 - 1),
                              static_cast<std::size_t>(a2 - 1))
                .second) {
            pushBack(m_line);
            m_status = StatusTruncatedTable;
            return {};
        }
        auto bond =
            boost::make_shared<Bond>(static_cast<Bond::Type>(mdlBondType(columnInt(m_line, 7, 3))));
        const int stereo = columnInt(m_line, 10, 3);
        if (stereo == 1)
            bond->setWedge(Bond::SolidNarrowAtSource);
        else if (stereo == 6)
            bond->setWedge(Bond::HashedNarrowAtSource);
        if (bond->wedge() != Bond::PlainWedge) {
            hasWedge = true;
            // The wedge starts at its first atom, so that atom takes the group. It can be set at
            // once here, while readV3000() has to wait for the collection block.
            if ((m_options & ChiralFlagGroups) && chiral == 0)
                atoms[a1 - 1]->setStereoGroup(StereoGroup(StereoGroup::AndGroup, 1));
        }
        // Crossed double bonds and wavy single bonds leave the configuration open.
        if ((stereo == 3 && bond->type() == Bond::Double) ||
            (stereo == 4 && bond->type() == Bond::Single))
            bond->setDoubleBondStereo(corvane::StereoEither);
        if (m_options & StoreBondIndex)
            bond->setArchivedInt(ctabIndexKey, number);
        if ((m_options & ReadReactingCentres) && m_line.size() > 20) {
            const int status = columnInt(m_line, 19, 3);
            if (status != 0 && status != 2)
                bond->setFlag("Reaction");
        }
        molecule->addBond(static_cast<std::size_t>(a1 - 1), static_cast<std::size_t>(a2 - 1), bond);
    }

    // Parities are applied only now because they are stated relative to an atom's neighbours,
    // which are complete once every bond is in.
    const bool centreAdded = applyAtomParities(parities, *molecule);
    // The flag needs both a chiral flag of 0 and some stereo in the table; a molecule without
    // wedges or added centres is left unflagged.
    if ((hasWedge || centreAdded) && chiral == 0)
        molecule->properties().setFlag(corvane::MoleculeProperties::StereoNotAbsolute, true);
    openEitherStereo(*molecule);

    readPropertyBlock(input, *molecule);
    return molecule;
}

// Reads up to and including "M  END". A record end or data item header met earlier goes back for
// readDataItems(), which would otherwise miss an item or run on into the next record.
void MolfileReader::readPropertyBlock(std::istream& input, Molecule& molecule)
{
    if (!(m_options & ReadPropertyLines)) {
        // The search gives up after 100 lines. What follows is left to readDataItems(), which
        // ignores lines until the first header.
        for (int count = 0; count < 100 && nextLine(input, m_line); ++count) {
            rightTrim(m_line);
            if (m_line.find("M  END") != std::string::npos)
                return;
            if (isRecordEnd(m_line) || isDataItemHeader(m_line)) {
                pushBack(m_line);
                return;
            }
        }
        return;
    }

    bool chargesReset = false;
    std::vector<std::pair<int, int>> entries;
    const auto atomAt = [&molecule](int number) -> Atom* {
        // Property lines may name atoms the table does not have; such entries are dropped.
        if (number < 1 || static_cast<std::size_t>(number) > molecule.atomCount())
            return nullptr;
        return corvane::graphVertex(molecule, static_cast<std::size_t>(number - 1)).get();
    };
    while (nextLine(input, m_line)) {
        if (m_line.size() > 5 && m_line.find("M  END") != std::string::npos)
            return;
        const std::string_view trimmed = rightTrimmed(m_line);
        if (isRecordEnd(trimmed) || isDataItemHeader(trimmed)) {
            pushBack(m_line);
            return;
        }
        if (readPropertyEntries(m_line, "M  CHG", entries)) {
            // Charges given in property lines supersede every charge of the atom block.
            if (!chargesReset) {
                for (const AtomPtr& atom : molecule.atoms())
                    atom->setFormalCharge(0);
                // One line holds at most 9 entries, so charges may be spread over several lines.
                // Resetting again at the second would wipe out those set by the first.
                chargesReset = true;
            }
            for (const auto& [number, charge] : entries)
                if (Atom* atom = atomAt(number))
                    atom->setFormalCharge(charge);
        } else if (readPropertyEntries(m_line, "M  ISO", entries)) {
            for (const auto& [number, mass] : entries)
                if (Atom* atom = atomAt(number))
                    setMassNumber(*atom, mass);
        }
    }
}

// Reads the table in three passes over the same stream: atoms, bonds, collections. A pass ends at
// its own END line, or at a line that closes the whole table, which it pushes back so that the
// following passes stop there too instead of reading into the data items.
MoleculePtr MolfileReader::readV3000(std::istream& input, const std::string& countsLine,
                                     int dimension)
{
    if (!countsLineHasVersion(countsLine, "V3000"))
        return {};
    auto molecule = boost::make_shared<Molecule>(m_uuidGenerator());
    int chiral = 1;

    // A line at which the current pass stops and that the next pass must see.
    const auto endsPass = [](const std::string& line, const std::vector<std::string>& tokens) {
        return tokensAreWords(tokens, "END", "CTAB") || endsConnectionTable(line);
    };

    AtomParities parities;
    std::vector<AtomPtr> atoms;
    // V3000 atoms carry their own index, which need not run from 1 without gaps, so bonds and
    // collections find their atoms through this map.
    std::unordered_map<int, std::size_t> vertexOfIndex;
    bool countsSeen = false;
    bool inAtomBlock = false;
    bool in3D = false;
    std::size_t firstAtomIn3D = 0;
    std::vector<std::string> tokens;
    while (nextV3000Line(input, m_line)) {
        tokens = splitTokens(m_line);
        if (tokensAreWords(tokens, "END", "ATOM"))
            break;
        if (endsPass(m_line, tokens)) {
            pushBack(m_line);
            break;
        }
        // Lines ahead of COUNTS are passed over, even a BEGIN ATOM, so the atom block is only
        // recognised after it. The chiral flag is token 8: "M V30 COUNTS 5 4 0 0 1" gives 1.
        if (!countsSeen) {
            if (tokenIsWord(tokens, "COUNTS") && tokens.size() >= 8) {
                chiral = tokenInt(tokens, 8);
                countsSeen = true;
            }
            continue;
        }
        if (!inAtomBlock) {
            inAtomBlock = tokensAreWords(tokens, "BEGIN", "ATOM");
            continue;
        }
        // Has to come before any access by number: a quoted type with a blank inside spans several
        // tokens and would shift the coordinates.
        joinV3000AtomType(tokens);
        if (tokens.size() < v3000AtomLineTokens) {
            m_status = StatusTruncatedTable;
            return {};
        }
        const int index = tokenInt(tokens, 3);
        const std::string& symbol = tokens[3];
        auto atom = boost::make_shared<Atom>(symbol);
        const bool wasIn3D = in3D;
        placeAtom(*atom, tokenDouble(tokens, 5), tokenDouble(tokens, 6), tokenDouble(tokens, 7),
                  dimension, in3D);
        if (in3D && !wasIn3D)
            firstAtomIn3D = atoms.size();
        atom->setName(symbol + std::to_string(index));
        if (m_options & StoreAtomIndex)
            atom->setArchivedInt(ctabIndexKey, index);
        MoleculeAtomValues values(*atom);
        // The properties at the end of the line are written to the atom through values; if they
        // cannot be read, the whole table is refused, not just this atom.
        if (!readV3000AtomProperties(tokens, values)) {
            m_status = StatusTruncatedTable;
            return {};
        }
        if ((m_options & KeepAtomParities) && values.parity != 0)
            parities.emplace_back(atom, values.parity);
        const std::size_t vertex = molecule->addAtom(atom);
        // If an index occurs twice, emplace keeps the first atom under it; the later one is still
        // part of the molecule, but bonds cannot reach it.
        vertexOfIndex.emplace(index, vertex);
        atoms.push_back(atom);
    }
    if (dimension == 0 && in3D)
        for (std::size_t index = 0; index < firstAtomIn3D; ++index)
            promoteTo3D(*atoms[index]);

    const auto atomOfIndex = [&](int index) -> std::pair<std::size_t, bool> {
        const auto found = vertexOfIndex.find(index);
        return found == vertexOfIndex.end() ? std::pair<std::size_t, bool>(0, false)
                                            : std::pair<std::size_t, bool>(found->second, true);
    };

    bool hasWedge = false;
    std::vector<AtomPtr> wedgeAtoms;
    bool inBondBlock = false;
    while (nextV3000Line(input, m_line)) {
        tokens = splitTokens(m_line);
        if (tokensAreWords(tokens, "END", "BOND"))
            break;
        if (endsPass(m_line, tokens)) {
            pushBack(m_line);
            break;
        }
        if (!inBondBlock) {
            inBondBlock = tokensAreWords(tokens, "BEGIN", "BOND");
            continue;
        }
        if (tokens.size() < 6)
            continue;
        const auto [u, foundU] = atomOfIndex(tokenInt(tokens, 5));
        const auto [v, foundV] = atomOfIndex(tokenInt(tokens, 6));
        // A bad bond is left out and reading goes on, while readV2000() gives up the whole table
        // in the same case.
        if (!foundU || !foundV || u == v || corvane::findEdge(*molecule, u, v).second)
            continue;
        auto bond =
            boost::make_shared<Bond>(static_cast<Bond::Type>(mdlBondType(tokenInt(tokens, 4))));
        const int configuration = tokenKeyValue(tokens, "CFG");
        if (configuration == 1)
            bond->setWedge(Bond::SolidNarrowAtSource);
        else if (configuration == 3 || configuration == 6)
            bond->setWedge(Bond::HashedNarrowAtSource);
        else if (configuration == 2 &&
                 (bond->type() == Bond::Single || bond->type() == Bond::Double))
            bond->setDoubleBondStereo(corvane::StereoEither);
        if (bond->wedge() != Bond::PlainWedge) {
            hasWedge = true;
            // Only remembered for now: whether these atoms get a group depends on the collections,
            // which come after the bonds.
            wedgeAtoms.push_back(atoms[u]);
        }
        if (m_options & StoreBondIndex)
            bond->setArchivedInt(ctabIndexKey, tokenInt(tokens, 3));
        molecule->addBond(u, v, bond);
    }

    const bool centreAdded = applyAtomParities(parities, *molecule);
    if ((hasWedge || centreAdded) && chiral == 0)
        molecule->properties().setFlag(corvane::MoleculeProperties::StereoNotAbsolute, true);
    openEitherStereo(*molecule);

    bool hasCollectionBlock = false;
    bool inCollectionBlock = false;
    while (nextV3000Line(input, m_line)) {
        tokens = splitTokens(m_line);
        if (tokensAreWords(tokens, "END", "CTAB"))
            break;
        if (endsConnectionTable(m_line)) {
            pushBack(m_line);
            break;
        }
        if (!inCollectionBlock) {
            // The BEGIN COLLECTION line itself goes on to the code below. It has four tokens, so
            // even an empty block sets hasCollectionBlock, and "BEGIN" then yields no group.
            inCollectionBlock = tokensAreWords(tokens, "BEGIN", "COLLECTION");
            if (!inCollectionBlock)
                continue;
        }
        if (tokens.size() < 4)
            continue;
        hasCollectionBlock = true;
        const StereoGroup group = readV3000StereoCollection(tokens[2]);
        if (group.kind == StereoGroup::NoGroup)
            continue;
        // Collection members are atom indices, resolved like the bonds' atoms.
        for (int index : parseV3000AtomList(tokens)) {
            const auto [vertex, found] = atomOfIndex(index);
            if (found)
                atoms[vertex]->setStereoGroup(group);
        }
    }

    // A collection block states the stereo groups explicitly, so the grouping derived from the
    // chiral flag applies only when there is none.
    if ((m_options & ChiralFlagGroups) && chiral == 0 && !hasCollectionBlock)
        setWedgeGroups(wedgeAtoms);
    return molecule;
}

// Runs to the record end and so leaves the stream at the next record. Lines before the first
// header, such as the "M  END" left over from a V3000 table, belong to no item and are ignored;
// blank lines are skipped, so a value's other lines are appended without them.
void MolfileReader::readDataItems(std::istream& input, MolfileRecord& record)
{
    std::vector<SdDataItem>& items = record.dataItems();
    while (nextLine(input, m_line)) {
        rightTrim(m_line);
        if (isRecordEnd(m_line))
            return;
        if (m_line.empty())
            continue;
        std::size_t matchEnd = 0;
        if (isDataItemHeader(m_line, &matchEnd))
            items.push_back(SdDataItem{dataItemName(m_line, matchEnd), std::string()});
        else if (!items.empty())
            items.back().appendLine(m_line);
    }
}

// "MDLV30/STERAC2" has the kind "RAC" at index 10 and the number 2 from index 13, giving AndGroup
// 2; "REL" gives an OrGroup. "ABS" always gets number 0. Letter case is ignored, and any other
// collection gives NoGroup, which the caller skips.
StereoGroup MolfileReader::readV3000StereoCollection(const std::string& token)
{
    if (token.size() <= 12)
        return {};
    std::string upper = token;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("MDLV30/STE") == std::string::npos)
        return {};
    const std::string kind = upper.substr(10, 3);
    const auto number = static_cast<std::uint8_t>(leadingInt(std::string_view(upper).substr(13)));
    if (kind == "ABS")
        return StereoGroup(StereoGroup::Absolute, 0);
    if (kind == "REL")
        return StereoGroup(StereoGroup::OrGroup, number);
    if (kind == "RAC")
        return StereoGroup(StereoGroup::AndGroup, number);
    return {};
}

std::vector<int> parseV3000AtomList(const std::vector<std::string>& tokens)
{
    std::vector<int> numbers;
    if (tokens.size() < 5)
        return numbers;
    std::string listToken = tokens[3];
    for (char& c : listToken)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (listToken.find("ATOMS=(") == std::string::npos)
        return numbers;
    // From "ATOMS=(2 4 7)" the tokens are "ATOMS=(2", "4" and "7)". The count 2 sticks to the
    // first token and is not used; the members 4 and 7 start at the fifth token of the line.
    for (std::size_t index = 4; index < tokens.size(); ++index) {
        std::string digits = tokens[index];
        digits.erase(std::remove(digits.begin(), digits.end(), ')'), digits.end());
        // Tokens with anything but digits left after the parenthesis is removed are not members
        // and are passed over.
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            numbers.push_back(leadingInt(digits));
    }
    return numbers;
}

// Turns atom-block parities 1 and 2 into tetrahedral centres and tells whether any was added; both
// readers use that answer for StereoNotAbsolute. Other parity values define no configuration here.
bool applyAtomParities(const MolfileReader::AtomParities& parities, Molecule& molecule)
{
    bool added = false;
    for (const auto& [atom, parity] : parities) {
        if (parity != 1 && parity != 2)
            continue;
        const auto [vertex, found] = molecule.indexOfAtom(atom);
        if (!found)
            continue;
        std::vector<std::size_t> neighbours;
        // Hydrogens are left out, and a centre needs at least three other neighbours.
        for (std::size_t neighbour : corvane::adjacentVertexRange(molecule, vertex))
            if (!corvane::isHydrogenAtom(corvane::graphVertex(molecule, neighbour)))
                neighbours.push_back(neighbour);
        // Parity is defined by the order of the atom numbers, while the adjacency range need not
        // follow it. Vertices were given out in file order, so sorting them restores that order.
        std::sort(neighbours.begin(), neighbours.end());
        if (neighbours.size() < 3)
            continue;
        const auto& graph = corvane::graphOf(molecule);
        // The two numberings are opposite: parity 1 is passed on as 2, and parity 2 as 1.
        if (molecule.addTetrahedralCentre(atom, graph[neighbours[0]], graph[neighbours[1]],
                                          graph[neighbours[2]], parity == 1 ? 2 : 1))
            added = true;
    }
    return added;
}

// Moves the flat position to 3D with z = 0 and resets the 2D one, so that the atom matches those
// read after the table turned out to be 3D.
void promoteTo3D(Atom& atom)
{
    const corvane::XYCoordinate position = atom.position();
    atom.setPosition3D({position.x(), position.y(), 0.0f});
    atom.setPosition(corvane::XYCoordinate());
}

int mdlBondType(int mdlType)
{
    // The query types take the first of their alternatives: 5 (single or double) and 6 (single or
    // aromatic) become Single, 7 (double or aromatic) becomes Double. Everything else, 0 for a
    // missing field included, gives NoType.
    switch (mdlType) {
    case 1:
    case 5:
    case 6:
        return Bond::Single;
    case 2:
    case 7:
        return Bond::Double;
    case 3:
        return Bond::Triple;
    case 4:
        return Bond::Aromatic;
    default:
        return Bond::NoType;
    }
}

bool isDataItemHeader(std::string_view line, std::size_t* matchEnd)
{
    if (line.size() < 3 || line[0] != '>')
        return false;
    // The search starts at index 2, so at least one character must stand between ">" and "<". For
    // "> <MP>" the "<" is at 2 and matchEnd becomes 3, where the name starts.
    const std::size_t open = line.find('<', 2);
    if (open == std::string_view::npos)
        return false;
    if (matchEnd)
        *matchEnd = open + 1;
    return true;
}

std::string dataItemName(const std::string& line, std::size_t start)
{
    if (start >= line.size())
        return {};
    // The last ">" closes the name, so a name may contain one itself: "> <a>b>" gives "a>b". If
    // the only ">" is the one that opens the line, the rest of the line is the name.
    const std::size_t close = line.rfind('>');
    if (close == std::string::npos || close < start)
        return line.substr(start);
    return line.substr(start, close - start);
}

// Removes what stands between the last "M  END" line and the first ">  <" after it, for example a
// blank line. The text comes back unchanged when either is missing or when more than 79 characters
// lie between them.
std::string stripMolfileTrailer(const std::string& text)
{
    if (text.size() < 6)
        return text;
    const std::size_t end = text.rfind("M  END");
    if (end == std::string::npos)
        return text;
    const std::size_t lineFeed = text.find('\n', end);
    if (lineFeed == std::string::npos)
        return text;
    const std::size_t start = lineFeed + 1;
    const std::size_t header = text.find(">  <", start);
    if (header == std::string::npos || header - start > 79)
        return text;
    std::string stripped = text;
    stripped.erase(start, header - start);
    return stripped;
}

bool hasEnhancedStereoCollection(const std::string& text)
{
    // A plain text search without parsing the table. It respects letter case, unlike
    // readV3000StereoCollection().
    return text.size() > 15 && text.find("BEGIN COLLECTION") != std::string::npos &&
           (text.find("STEABS") != std::string::npos || text.find("STERAC") != std::string::npos ||
            text.find("STEREL") != std::string::npos);
}
