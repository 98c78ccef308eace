/*
 * Builds a two-carbon core with one attachment site on each carbon, and draws a scaffold on a
 * diagram view. The site fragments hold the same atom objects as the core molecule, and the
 * display depends on that: it puts the core on the view, then uses each site atom to find its
 * scene item and turns that item into a labelled query atom.
 */
#include "sketcher/RGroupCouplingScaffold.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Bond.h"
#include "query/QueryAtom.h"

#include <boost/make_shared.hpp>

boost::shared_ptr<RGroupScaffold> couplingScaffold()
{
    auto molecule = boost::make_shared<corvane::Molecule>();
    auto first = boost::make_shared<corvane::Atom>(6);
    first->setPosition(corvane::XYCoordinate(0.0F, 0.0F));
    auto second = boost::make_shared<corvane::Atom>(6);
    second->setPosition(corvane::XYCoordinate(0.0F, 2.0F));
    molecule->addAtom(first);
    molecule->addAtom(second);
    auto bond = boost::make_shared<corvane::Bond>(corvane::Bond::Single);
    molecule->addBondBetween(first, second, bond);

    auto scaffold = boost::make_shared<RGroupScaffold>(molecule);
    auto firstSite = boost::make_shared<corvane::MolecularFragment>(molecule);
    firstSite->addAtom(first);
    auto secondSite = boost::make_shared<corvane::MolecularFragment>(molecule);
    secondSite->addAtom(second);
    scaffold->addAttachmentSite("R1", firstSite);
    scaffold->addAttachmentSite("R2", secondSite);
    return scaffold;
}

void showRGroupScaffold(ChemicalDiagramWidget* view, const RGroupScaffold& scaffold)
{
    if (!view)
        return;
    view->setMolecule(scaffold.core);
    // Fetched after setMolecule because the items to label are those of the core just shown.
    GraphicsMolecule* scene = view->graphicsMolecule();
    if (!scene)
        return;
    for (const ScaffoldAttachmentSite& site : scaffold.sites) {
        const auto& fragment = site.fragment;
        if (!fragment || (fragment->atomCount() == 0 && fragment->bondCount() == 0))
            continue;
        for (const corvane::AtomPtr& atom : fragment->atoms()) {
            GraphicsAtom* item = scene->atomItem(atom);
            // A site atom without an item is passed over, so the site's other atoms still get
            // their labels.
            if (!item)
                continue;
            // Each item gets a query atom of its own; atoms of one site share only the label text.
            auto queryAtom = boost::make_shared<QueryAtom>();
            queryAtom->setLabel(site.id.labelText);
            item->setQueryAtom(queryAtom);
            item->setItemFlag(ValenceErrorLabel, false);
            item->updateLabel();
            if (site.code == RGroupScaffold::addedSiteCode) {
                // Without element colours a later label refresh keeps the blue.
                item->setItemFlag(UsesElementColours, false);
                item->setLabelColour(Qt::blue);
            }
        }
    }
    view->viewport()->update();
}
