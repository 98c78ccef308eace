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
    /// Atom items given a centre.
    std::size_t itemsPlaced = 0;
    /// Atom labels worked out again from their atoms.
    std::size_t labelUpdates = 0;
    /// Atoms whose positions a fit onto the alignment reference worked out.
    std::size_t atomsFitted = 0;
    /// Fits onto the alignment reference that searched for what the two have in common.
    std::size_t referenceSearches = 0;
    /// Scene molecule bounding rects worked out from the items.
    std::size_t boundsUnions = 0;
    /// Hydrogens the layout added that took the position of their item.
    std::size_t hydrogensPositionedAtTheirItems = 0;
    /// Atoms of the parts a layout after an edit laid out.
    std::size_t atomsLaidOut = 0;
    /// Atom items a layout after an edit moved to their atoms and showed or hid.
    std::size_t itemsRefreshed = 0;
    /// Layouts after an edit that kept what they left for the next one.
    std::size_t keptLayouts = 0;
    /// Walks over every item of a drawing that worked out its connected parts.
    std::size_t partWalks = 0;
    /// Atom items a layout looked its model objects up among.
    std::size_t atomItemsIndexed = 0;
    /// Atoms whose kept record a layout after an edit made or brought up to date.
    std::size_t atomsRecorded = 0;
    /// Atom items whose visibility before it a layout after an edit noted, to tell the
    /// hydrogens it shows only now.
    std::size_t visibilitiesNoted = 0;
    /// Atoms whose valence the valence-error marks checked.
    std::size_t valenceChecks = 0;
    /// Atom rings given a new rect: the scene's update strokes the outline of each.
    std::size_t ringRectsSet = 0;
    /// Searches from the atoms of rings of aromatic bonds for bonds that cut them short.
    std::size_t aromaticRingSearches = 0;
};

/// The process's counts; a test sets them to zero before the work it measures.
LayoutWork& layoutWork();
