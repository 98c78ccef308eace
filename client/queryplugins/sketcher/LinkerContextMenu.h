#pragma once

// The pop-up menu of a variable-length linker: the request for the bond-path length dialog and
// whether cyclic bonds may occur in the linker's path. The diagram view's option bit of the same
// name hides the class where both are declared: name the type there as `class LinkerContextMenu`.

#include <QMenu>

#include <type_traits>

class QAction;
class QActionGroup;
class QuerySketcherWidget;

class LinkerContextMenu : public QMenu
{
    Q_OBJECT

public:
    explicit LinkerContextMenu(QWidget* parent = nullptr);

    /// Checks one of the two cyclicity entries without emitting anything.
    void setAllowCyclic(bool allow);
    void setCyclicityMenuVisible(bool visible);

    template <class Sketcher> void connectTo(Sketcher* sketcher);

    QAction* bondPathLengthAction() const { return m_bondPathLengthAction; }
    QMenu* cyclicityMenu() const { return m_cyclicityMenu; }
    QAction* allowCyclicAction() const { return m_allowCyclicAction; }
    QAction* noCyclicAction() const { return m_noCyclicAction; }

signals:
    void editLinkerLength();
    void allowCyclicChanged(bool allow);

private slots:
    void onCyclicityChanged();

private:
    QActionGroup* m_cyclicityGroup = nullptr;
    QAction* m_bondPathLengthAction = nullptr;
    QMenu* m_cyclicityMenu = nullptr;
    QAction* m_allowCyclicAction = nullptr;
    QAction* m_noCyclicAction = nullptr;
};

template <class Sketcher> void LinkerContextMenu::connectTo(Sketcher* sketcher)
{
    static_assert(std::is_same_v<Sketcher, QuerySketcherWidget>,
                  "the linker menu serves the query sketcher");
    connect(this, &LinkerContextMenu::editLinkerLength, sketcher, &Sketcher::onEditLinkerLength);
    connect(this, &LinkerContextMenu::allowCyclicChanged, sketcher,
            &Sketcher::onSetAllowCyclicLinker);
}
