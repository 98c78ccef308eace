// Counts heap allocations made while the parser runs; replaces the global allocation functions.
#include "smiles/Parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {
// Both are per thread, so allocations of other threads don't disturb the count, and what the test
// framework allocates outside the measured call is passed over.
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate(std::size_t size)
{
    if (counting)
        ++allocations;
    // malloc(0) may return null, which would look like a failure here; asking for one byte gives
    // size 0 a pointer of its own.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// The replacements of delete must use free, since the memory comes from malloc in allocate.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

// Plain atoms arrive by onAtom and bracket atoms by onAtomEnd, so an atom counts once.
struct CountingCallback : smiles::NullCallback
{
    long atoms = 0;
    void onAtom(int, bool) { ++atoms; }
    void onAtomEnd() { ++atoms; }
};

std::string repeated(int copies)
{
    std::string text;
    for (int i = 0; i < copies; ++i)
        text += "[C@@H](F)(Cl)C1=CC=C[$([N+](=O)[O-]),$(C%(123)CC%(123))]C=1O.";
    return text + "C";
}

long allocationsOf(smiles::Parser& parser, const std::string& text, CountingCallback& callback)
{
    allocations = 0;
    counting = true;
    parser.parse(text, callback, smiles::Mode::Smarts);
    counting = false;
    return allocations;
}

TEST(ParserAllocation, GrowsBuffersOnlyAndReusesThem)
{
    const std::string text = repeated(500);
    smiles::Parser parser;
    CountingCallback callback;
    // Buffers grow geometrically: a handful of allocations, not one per token.
    EXPECT_LT(allocationsOf(parser, text, callback), 100);
    // One copy has 16 atoms, the recursive bracket and the 6 inside it included, and the last C
    // adds 1: 8001. The callback is never reset, so this must precede the next parse.
    EXPECT_EQ(callback.atoms, 500 * 16 + 1);
    // A reused parser does not allocate at all.
    EXPECT_EQ(allocationsOf(parser, text, callback), 0);
    EXPECT_EQ(allocationsOf(parser, "C1CC1", callback), 0);
}

} // namespace
