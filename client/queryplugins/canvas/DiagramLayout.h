#pragma once

// Clean-up and layout of a scene molecule, with no view: the layout after an edit, the clean-up
// onto the previous one, flips and turns of the drawing, placement of hidden hydrogens,
// valence-error marks. The view brings its tool and scene rect up to date afterwards.

#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"

#include <QObject>
#include <QPointer>

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class GraphicsAtom;
class GraphicsMolecule;
class KeptLayout;

/// What a layout after an edit worked on; whole when it worked on the whole drawing.
struct LaidOutItems
{
    bool whole = true;
    /// The atom items of the parts it laid out, and those it showed or hid with their neighbours.
    std::unordered_set<const GraphicsAtom*> items;
    /// The atom items it laid out or moved.
    std::unordered_set<const GraphicsAtom*> moved;
};

struct StructureLayoutOptions
{
    /// The query bonds give the model bonds their types; bonds drawn aromatic keep their
    /// Kekulé form.
    bool queryMode = false;
    /// What the last layouts of the drawing left, for a layout that works only on the parts
    /// that differ from it, kept up to date; null for a layout of the whole drawing.
    KeptLayout* kept = nullptr;
    /// Given, what the layout worked on.
    LaidOutItems* laidOut = nullptr;
};

/// Lets the toolkit settle hydrogens and aromaticity, adds and removes hydrogen items, keeps
/// enhanced-stereo groups consistent and moves every atom item to its atom; a shown hydrogen on
/// top of another atom, or far from its own, moves to a free place beside its atom.
void layoutDrawnStructure(GraphicsMolecule& molecule, const StructureLayoutOptions& options);
/// Lays the structure out anew with the toolkit, fitted onto the alignment reference (empty
/// text for none), at the settings' bond length; returns the reference for the next clean-up,
/// the one given when the drawing gives no molecule.
corvane::MoleculeText cleanUpStructure(GraphicsMolecule& molecule,
                                       const corvane::MoleculeText& alignmentReference);
/// Fits the laid-out molecule onto the reference, mirror images allowed, and straightens it,
/// when the reference reads as a molecule; returns the molecule's text as the next reference.
corvane::MoleculeText fitToAlignmentReference(const corvane::MoleculePtr& laidOut,
                                              const corvane::MoleculeText& alignmentReference);
/// The drawing as a molecule with perceived stereo and ring bonds, hidden hydrogens of double
/// bonds placed first; empty when the items give none. Its bonds keep their drawn types.
corvane::MoleculePtr perceivedMolecule(GraphicsMolecule& molecule);
/// perceiveStereoCentres on a molecule that shares the drawing's bonds, which then have the
/// types they had: reading a drawing leaves its bonds, and with them its query, as they are.
bool perceiveStereoKeepingBondTypes(corvane::Molecule& molecule);
/// Runs the perception (a callable taking the molecule) and gives every bond the type it had
/// however the call ends, a throw included; returns what the perception returns.
template <class Perception>
bool keepingBondTypes(corvane::Molecule& molecule, Perception&& perception)
{
    class DrawnTypes
    {
    public:
        explicit DrawnTypes(const corvane::Molecule& drawn)
        {
            for (const corvane::BondPtr& bond : drawn.bonds())
                if (bond)
                    m_types.emplace_back(bond, bond->type());
        }
        ~DrawnTypes()
        {
            for (const auto& [bond, type] : m_types)
                bond->setType(type);
        }
        DrawnTypes(const DrawnTypes&) = delete;
        DrawnTypes& operator=(const DrawnTypes&) = delete;

    private:
        std::vector<std::pair<corvane::BondPtr, corvane::Bond::Type>> m_types;
    };
    const DrawnTypes restore(molecule);
    return perception(molecule);
}

/// Mirrors the atom items about the vertical (vertical false) or horizontal axis, swapping
/// wedge and hash ends; the drawing keeps its centre.
void flipGraphicsMolecule(GraphicsMolecule* molecule, bool vertical);
/// Turns the atom items about their centroid, keeping the drawing's centre.
void rotateGraphicsMolecule(GraphicsMolecule* molecule, double degrees);
/// The atom items the last marks of a drawing went over: an item made since (by a tool, which
/// gives it a label of its own) is marked by the next marks whatever the layout found.
using MarkedAtomItems = std::unordered_map<const GraphicsAtom*, QPointer<QObject>>;

/// Sets the valence-error mark of every atom item whose atom has a valence that is not allowed,
/// and lays every label out again.
void markValenceErrors(GraphicsMolecule* molecule);
/// The same, the items going into marked when given.
void markValenceErrors(GraphicsMolecule* molecule, MarkedAtomItems* marked);
/// The same for the drawing after a layout that worked on part of it, whose other items held
/// the marks and labels of the whole pass before: only the items laid out, the selected ones
/// (whose colour a selection change set) and those with a deferred label are marked and
/// labelled again, and so are the items not among those of the last marks; the atoms take the
/// ids and positions a read of the drawing gives them, as in the whole pass.
void markValenceErrors(GraphicsMolecule* molecule, const LaidOutItems& laidOut,
                       MarkedAtomItems& marked);
/// placeHiddenHydrogens on both ends of every double bond.
void placeDoubleBondHydrogens(GraphicsMolecule* molecule);
/// Moves the atom's hidden hydrogen neighbours to free directions at half a bond length.
void placeHiddenHydrogens(GraphicsAtom* atom);
/// Moves the atom's hidden hydrogen neighbours to free directions at the distance.
void placeHiddenHydrogens(GraphicsAtom* atom, double distance);
/// Removes one hydrogen neighbour of the atom, a hidden one first.
void removeHydrogenNeighbour(GraphicsAtom* atom, GraphicsMolecule* molecule);
/// Arranges free-text labels of the diagram; the drawing has none, so nothing moves.
void placeDiagramLabels(GraphicsMolecule* molecule);
