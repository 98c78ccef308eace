#pragma once

// The fixed two-atom scaffold of the molecule sketcher's coupling mode, and the display of an
// R-group scaffold on a diagram view with its attachment atoms as labelled query atoms.

#include "query/RGroupScaffold.h"

#include <boost/shared_ptr.hpp>

class ChemicalDiagramWidget;

/// Two bonded carbons at (0, 0) and (0, 2), with the attachment sites "R1" and "R2".
boost::shared_ptr<RGroupScaffold> couplingScaffold();

/// Shows the scaffold's molecule on the view and labels each atom of a non-empty attachment
/// site with the site's name. The caller takes the snapshot and reports the edit.
void showRGroupScaffold(ChemicalDiagramWidget* view, const RGroupScaffold& scaffold);
