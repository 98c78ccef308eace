/*
 * Builds checkable toolbar buttons of one fixed size and turns a widget's font bold.
 */
#include "sketcher/SketcherToolbar.h"

#include <QToolButton>

QToolButton* toolbarToolButton(QWidget* parent, const char* name, const char* iconPath)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(30, 30);
    button->setMaximumSize(30, 30);
    button->setCheckable(true);
    if (iconPath) {
        button->setIcon(QIcon(QString::fromLatin1(iconPath)));
        button->setIconSize(QSize(21, 21));
    }
    return button;
}

void setBoldFont(QWidget* widget)
{
    // font() hands out a copy, so the bold weight reaches the widget only through setFont.
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}
