#pragma once

// What the items of a scene molecule announce upward: highlight changes and the steps of an
// in-place label edit. The view showing the molecule connects to it; in a scene without a view
// nobody listens and the items behave the same.

#include <QObject>

class GraphicsAtom;
class GraphicsBond;
class GraphicsLinker;

class DiagramNotifier : public QObject
{
    Q_OBJECT

signals:
    void atomHighlighted(GraphicsAtom* atom, bool highlighted);
    void bondHighlighted(GraphicsBond* bond, bool highlighted);
    void linkerHighlighted(GraphicsLinker* linker, bool highlighted);
    /// The first key of a typing is about to change an atom's label text.
    void labelEditStarted();
    /// Typed label text was applied to the model.
    void labelCommitted();
};
