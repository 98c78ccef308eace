#pragma once

// Buttons of the sketchers' toolbars: checkable 30 x 30 tool buttons and 45 x 30 menu buttons
// with 21 x 21 icons.

#include <QIcon>
#include <QString>
#include <QWidget>

class QToolButton;

/// A checkable tool button; no icon for a null path.
QToolButton* toolbarToolButton(QWidget* parent, const char* name, const char* iconPath);
void setBoldFont(QWidget* widget);

template <typename Button>
Button* toolbarMenuButton(QWidget* parent, const char* name, const char* iconPath)
{
    auto* button = new Button(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(45, 30);
    button->setMaximumSize(45, 30);
    button->setIcon(QIcon(QString::fromLatin1(iconPath)));
    button->setIconSize(QSize(21, 21));
    return button;
}
