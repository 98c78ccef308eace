/*
 * Builds a menu of six actions in three groups and forwards each action's trigger to a signal of
 * the menu, so an owner can connect to the menu without knowing its actions.
 */
#include "sketcher/GenericReactionSketcherContextMenu.h"

#include <QAction>

GenericReactionSketcherContextMenu::GenericReactionSketcherContextMenu(QWidget* parent)
    : QMenu(parent)
{
    m_copyImage = addAction(tr("Copy Image"));
    m_saveImage = addAction(tr("Save Image"));
    addSeparator();
    m_copySmirks = addAction(tr("Copy SMIRKS"));
    m_pasteSmirks = addAction(tr("Paste SMIRKS"));
    addSeparator();
    m_pasteRxn = addAction(tr("Paste RXN"));
    m_loadRxn = addAction(tr("Load RXN File"));

    // Signal is connected to signal; Qt drops the checked flag that triggered carries.
    connect(m_copyImage, &QAction::triggered, this, &GenericReactionSketcherContextMenu::copyImage);
    connect(m_saveImage, &QAction::triggered, this, &GenericReactionSketcherContextMenu::saveImage);
    connect(m_copySmirks, &QAction::triggered, this,
            &GenericReactionSketcherContextMenu::copySmirks);
    connect(m_pasteSmirks, &QAction::triggered, this,
            &GenericReactionSketcherContextMenu::pasteSmirks);
    connect(m_pasteRxn, &QAction::triggered, this, &GenericReactionSketcherContextMenu::pasteRxn);
    connect(m_loadRxn, &QAction::triggered, this, &GenericReactionSketcherContextMenu::loadRxn);
}

// With both hidden, the second separator ends the menu, and QMenu leaves out a trailing separator
// by default.
void GenericReactionSketcherContextMenu::setRxnActionsVisible(bool visible)
{
    m_pasteRxn->setVisible(visible);
    m_loadRxn->setVisible(visible);
}
