#pragma once

// Work done by the layout passes, counted so that tests can tell linear passes from quadratic
// ones at two drawing sizes. Incremented on the GUI thread only; nothing reads it in use.

#include <cstddef>

struct LayoutWork
{
    /// Distances measured between a point and an atom item's centre.
    std::size_t distanceChecks = 0;
    /// Atom item centres worked out from the label geometry.
    std::size_t centreComputations = 0;
    /// Atom items made.
    std::size_t atomItemsMade = 0;
    /// Text documents made for atom labels.
    std::size_t labelDocumentsMade = 0;
};

/// The process's counts; a test sets them to zero before the work it measures.
LayoutWork& layoutWork();
