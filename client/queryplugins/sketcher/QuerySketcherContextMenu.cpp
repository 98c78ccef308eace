/*
 * Builds the canvas menu's entries in two groups, image above SMARTS, and keeps each action so
 * that it can be connected or disabled later.
 */
#include "sketcher/QuerySketcherContextMenu.h"

#include <QAction>

QuerySketcherContextMenu::QuerySketcherContextMenu(QWidget* parent) : QMenu(parent)
{
    m_copyImageAction = addAction(tr("Copy Image"));
    m_saveImageAction = addAction(tr("Save Image"));
    addSeparator();
    m_copySmartsAction = addAction(tr("Copy SMARTS"));
    m_pasteSmartsAction = addAction(tr("Paste SMARTS"));
}

void QuerySketcherContextMenu::setCopySmartsEnabled(bool enabled)
{
    m_copySmartsAction->setEnabled(enabled);
}
