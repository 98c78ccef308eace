#pragma once

// The typed-label session of an atom item: the typing state, the commit timer and the commit
// of the typed text to the atom and its query atom.

#include <QObject>
#include <QTimer>

class GraphicsAtom;
class QKeyEvent;

class TypedLabelSession : public QObject
{
    Q_OBJECT

public:
    /// Delay between the last typed key and the commit of the label.
    static constexpr int commitDelayMs = 500;

    /// The session's fields, kept in the item's resettable state so that a renewed item starts
    /// a new session.
    struct State
    {
        bool editing = false;
        bool replaceTextOnFirstKey = false;
        /// Typed text was applied on focus loss and awaits its commit.
        bool commitPending = false;

        bool operator==(const State&) const = default;
    };

    explicit TypedLabelSession(GraphicsAtom& item);

    bool isEditing() const;
    bool commitPending() const;
    /// Typed text, or a label applied on focus out, waits for its commit.
    bool commitWaiting() const;
    void setEditing(bool on);
    /// Ends editing on an item whose hover or selection no longer allows it, without a commit.
    void leaveEditing();
    /// Commits text applied on focus loss.
    void stopEditing();
    /// Commits the waiting label now.
    void commitTypedLabel();
    void finishEditing();
    /// Applies the shown text to the model; true when the element, the charge or the query atom
    /// changed.
    bool applyTypedLabel(bool applyToQuery);
    /// Drops a waiting commit without making it.
    void stopTimer() { m_timer.stop(); }

    /// The item's focus-out, after the text item's own.
    void focusOut();
    /// The item's key press, in place of the text item's own.
    void keyPress(QKeyEvent* event);

public slots:
    /// Restarts the commit delay: the label document changed.
    void startTimer();

private slots:
    void onTimeout();

private:
    State& state();
    const State& state() const;
    void moveCursorToEnd();
    /// True when the shown text is no label the atom can take; it then keeps its model.
    bool refusesShownText() const;
    /// Tells the user, at the atom, that the typed text was not taken.
    void showRefusal(const QString& typed) const;
    /// A hydrogen or one of its isotopes keeps none of the hydrogens its atom carried before.
    void dropCarriedHydrogens();

    GraphicsAtom& m_item;
    QTimer m_timer;
};
