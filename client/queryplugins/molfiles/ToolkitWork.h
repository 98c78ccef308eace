#pragma once

// Work done through the toolkit bridge, counted so that tests can tell a pass that costs what
// the parts it reads hold from one that grows with the whole molecule. Incremented on the GUI
// thread only; nothing reads it in use.

#include <cstddef>

struct ToolkitWork
{
    /// Atoms given to the toolkit by conversions made for a bridge.
    std::size_t atomsConverted = 0;
    /// Atom and bond pairs whose CIP labels and double-bond stereo a perception of aromaticity
    /// read back from the toolkit.
    std::size_t cipPairsRead = 0;
    /// Vertices a bridge's look-up indexed.
    std::size_t verticesIndexed = 0;
    /// Toolkit molecules made for a bridge.
    std::size_t conversions = 0;
};

/// The process's counts; a test sets them to zero before the work it measures.
ToolkitWork& toolkitWork();
