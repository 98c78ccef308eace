#pragma once

// Records that the parser keeps while it reads one text.

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace smiles::detail {

enum class ChainState : unsigned char
{
    LevelStart,  // nothing read in this level yet
    AfterDot,    // an atom must follow
    BranchStart, // "(" read: a bond or an atom must follow
    AfterBond,   // an atom or a ring-bond number must follow
    AfterAtom,   // an atom or a ring-bond number read
    AfterBranch, // ")" read
};

struct AtomRecord
{
    std::size_t position = 0;
    int firstLink = -1; // head of the atom's list in Workspace::links
    int degree = 0;
    int neighbourCount = 0; // including a hydrogen placeholder and reserved ring-bond slots
    std::array<int, 4> neighbours{};
    bool chiral = false;
    bool lonePairCentre = false; // three neighbours and a lone pair make a stereo centre
};

struct Link
{
    int other = 0;
    int next = -1;
};

struct RingBondRecord
{
    int number = 0;
    int atom = 0;
    int slot = 0; // the opener's neighbour slot that the closing atom fills
    std::size_t position = 0;
    std::size_t bondStart = 0;
    std::size_t bondEnd = 0;
    bool written = false;
    bool up = false;
    bool down = false;
};

struct BranchRecord
{
    int atom = 0;
    std::size_t position = 0;
};

struct PendingBond
{
    std::size_t start = 0;
    std::size_t end = 0;
    bool up = false;
    bool down = false;
    bool afterAtom = false; // written after an atom or a branch: a ring-bond number may take it
};

struct Level
{
    std::size_t atomBase = 0;
    std::size_t linkBase = 0;
    std::size_t ringBase = 0;
    std::size_t branchBase = 0;
    std::size_t openPosition = 0; // "$(" of a recursive level
    std::size_t dotPosition = 0;
    int previous = -1;
    ChainState state = ChainState::LevelStart;
    PendingBond bond;
};

struct BracketState
{
    std::size_t start = 0;
    int hydrogens = 0; // largest hydrogen count written without negation
    bool lastWasPrimitive = false;
    bool negated = false;
    bool chiral = false;
    bool classWritten = false;
    bool namesLonePairElement = false; // P, As, S or Se named without negation
    bool namesOtherElement = false;
};

/// Buffers kept between parses so that a reused `Parser` does not allocate.
struct Workspace
{
    std::vector<AtomRecord> atoms;
    std::vector<Link> links;
    std::vector<RingBondRecord> ringBonds;
    std::vector<BranchRecord> branches;
    std::vector<std::pair<Level, BracketState>> outerLevels;
    std::vector<int> neighbours;

    void clear()
    {
        atoms.clear();
        links.clear();
        ringBonds.clear();
        branches.clear();
        outerLevels.clear();
        neighbours.clear();
    }
};

} // namespace smiles::detail
