#pragma once

// The sketcher toolbars' two menu buttons: ring templates drawn as small pictures, and flipping
// and rotating the whole drawing. The last action chosen becomes the button's own action.

#include "utilsqt/IconToolButton.h"

#include <QAction>
#include <QIcon>
#include <QString>

class ChemistrySketcherFlipButton : public UtilsQt::IconToolButton
{
    Q_OBJECT

public:
    explicit ChemistrySketcherFlipButton(QWidget* parent = nullptr);
};

class ChemistrySketcherTemplateButton : public UtilsQt::IconToolButton
{
    Q_OBJECT

public:
    static constexpr int menuWidth = 30;

    explicit ChemistrySketcherTemplateButton(QWidget* parent = nullptr);
};

enum FlipRotateKind : int
{
    FlipHorizontal = 0,
    FlipVertical = 1,
    RotateClockwise = 2,
    RotateAnticlockwise = 3,
};

/// Icon resource of the flip or rotate kind; empty for other kinds.
QString flipRotateIconPath(int kind);
/// Menu text of the flip or rotate kind; empty for other kinds.
QString flipRotateActionText(int kind);
/// The menu picture of the ring template kind (benzene for kinds outside 1 to 4).
QIcon ringTemplateIcon(int kind);

/// Adds the flip or rotate action of the kind to the button's menu, connects it to the slot
/// and makes the button not checkable.
template <typename Receiver, typename Slot>
QAction* addFlipRotateAction(UtilsQt::IconToolButton* button, int kind, Receiver* receiver,
                             Slot slot)
{
    const QString path = flipRotateIconPath(kind);
    const QIcon icon = path.isEmpty() ? QIcon() : QIcon(QIcon(path).pixmap(24, 24));
    QAction* action = button->addMenuAction(icon, flipRotateActionText(kind));
    if (action)
        QObject::connect(action, &QAction::triggered, receiver, slot);
    button->setCheckable(false);
    return action;
}

/// Adds the ring template action of the kind to the button's menu, connects it to the slot and
/// makes the button checkable.
template <typename Receiver, typename Slot>
QAction* addRingTemplateAction(UtilsQt::IconToolButton* button, int kind, Receiver* receiver,
                               Slot slot)
{
    QAction* action = button->addMenuAction(ringTemplateIcon(kind), QString());
    if (action)
        QObject::connect(action, &QAction::triggered, receiver, slot);
    button->setCheckable(true);
    return action;
}
