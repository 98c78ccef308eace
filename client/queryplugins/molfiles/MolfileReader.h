#pragma once

// Reader of MDL molfiles and SD records (V2000 and V3000 connection tables, data items).

#include "chemistry/Molecule.h"
#include "chemistry/StereoTypes.h"
#include "molfiles/MolfileRecord.h"

#include <boost/uuid/random_generator.hpp>

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class MolfileReader
{
public:
    /// Option bits.
    enum Option : int
    {
        /// V2000: a bond whose reacting-centre status is neither 0 nor 2 gets the flag "Reaction".
        ReadReactingCentres = 1,
        /// Atoms get the archived int "CTabIndex": their number in the table.
        StoreAtomIndex = 2,
        /// Bonds get "CTabIndex" likewise.
        StoreBondIndex = 4,
        /// Chiral flag 0: the narrow-end atom of every wedged bond gets the group (and, 1); in
        /// V3000 only when the record has no collection block.
        ChiralFlagGroups = 8,
        /// V2000: the property block is read: the first "M  CHG" line zeroes the atom-block
        /// charges and every "M  CHG" entry sets one, "M  ISO" entries set mass numbers. Without
        /// it the block is skipped.
        ReadPropertyLines = 0x10,
        /// Atom parities (V2000 parity field, V3000 "CFG=") become tetrahedral centres.
        KeepAtomParities = 0x20,
    };

    /// The options of a new reader.
    static constexpr int defaultOptions = ReadReactingCentres | ReadPropertyLines;

    /// Status values.
    enum Status : int
    {
        StatusOk = 0,
        /// A V2000 table ended early or a bond named an atom that is not in it, or a V3000 atom
        /// line is too short or holds a property value that breaks its rule.
        StatusTruncatedTable = 2,
    };

    using AtomParities = std::vector<std::pair<corvane::AtomPtr, int>>;
    using SDFileData = std::vector<MolfileRecord>;

    MolfileReader();
    ~MolfileReader();
    MolfileReader(const MolfileReader&) = delete;
    MolfileReader& operator=(const MolfileReader&) = delete;

    /// Reads one record from the stream's position into the record (filled anew) and leaves the
    /// stream after the record's "$$$$" line. A record whose table cannot be read gets an empty
    /// molecule; the stream is then moved past its "$$$$" line so that the next call reads the
    /// next record.
    MolfileRecord& readRecord(MolfileRecord& record, std::istream& input);

    /// Sticky over calls: 0, or 2 once a V2000 table ended early or named a missing atom.
    int status() const { return m_status; }
    int options() const { return m_options; }
    void setOptions(int options) { m_options = options; }

    /// The connection table after the counts line; empty when it cannot be read.
    corvane::MoleculePtr readV2000(std::istream& input, const std::string& countsLine,
                                   int dimension);
    corvane::MoleculePtr readV3000(std::istream& input, const std::string& countsLine,
                                   int dimension);

    /// The enhanced-stereo group named by a V3000 collection name such as "MDLV30/STERAC2".
    static corvane::StereoGroup readV3000StereoCollection(const std::string& token);

private:
    bool nextLine(std::istream& input, std::string& line);
    /// The next line with its V3000 continuation lines joined on.
    bool nextV3000Line(std::istream& input, std::string& line);
    void pushBack(const std::string& line);
    void readPropertyBlock(std::istream& input, corvane::Molecule& molecule);
    void readDataItems(std::istream& input, MolfileRecord& record);
    void skipPastRecordEnd(std::istream& input);

    std::wstring m_sourceFileName;
    std::unique_ptr<std::istream> m_ownedStream;
    std::shared_ptr<SDFileData> m_sdFileData;
    std::string m_line;
    std::string m_pendingLine;
    bool m_hasPendingLine = false;
    int m_status = StatusOk;
    int m_options = defaultOptions;
    boost::uuids::random_generator_mt19937 m_uuidGenerator;
};

/// The atom numbers of a V3000 "ATOMS=(n a b ...)" list (token 4 on); empty without one.
std::vector<int> parseV3000AtomList(const std::vector<std::string>& tokens);
/// Makes a tetrahedral centre of each atom with MDL parity 1 or 2 that has three or more
/// non-hydrogen neighbours (the first three in vertex order); true when one was added.
bool applyAtomParities(const MolfileReader::AtomParities& parities, corvane::Molecule& molecule);
/// 3D position (x, y, 0) from the 2D position, which becomes unset.
void promoteTo3D(corvane::Atom& atom);
/// Model bond type of an MDL bond type: 1, 2, 3, 4 aromatic, 5 and 6 single, 7 double, else 0.
int mdlBondType(int mdlType);

/// True when the line starts an SD data item (the header pattern "^>.+?<"); matchEnd is then
/// the position after the pattern's "<".
bool isDataItemHeader(std::string_view line, std::size_t* matchEnd = nullptr);
/// The item name: from start up to the line's last ">", or the rest of the line without one.
std::string dataItemName(const std::string& line, std::size_t start);

/// The text without the lines between the last "M  END" line and the first ">  <" after it
/// (at most 79 characters of them); the text itself otherwise.
std::string stripMolfileTrailer(const std::string& text);
/// True for a text with a V3000 collection block naming an enhanced-stereo collection.
bool hasEnhancedStereoCollection(const std::string& text);
