/*
 * Offers four actions that stay idle until connectTo ties them to a sketcher's slots; it is to be
 * called once per menu, as a second call would make each click run its slot twice.
 */
#pragma once

// The pop-up menu of the query sketcher's empty canvas: copy and save the image, copy and paste
// SMARTS. The sketcher's slots do the work.

#include <QMenu>

#include <type_traits>

class QAction;
class QuerySketcherWidget;

class QuerySketcherContextMenu : public QMenu
{
    Q_OBJECT

public:
    explicit QuerySketcherContextMenu(QWidget* parent = nullptr);

    // A template so that this header manages with the forward declaration: the slots are looked up
    // where connectTo is instantiated, and that file must include the full widget.
    template <class Sketcher> void connectTo(Sketcher* sketcher);
    void setCopySmartsEnabled(bool enabled);

    QAction* copyImageAction() const { return m_copyImageAction; }
    QAction* saveImageAction() const { return m_saveImageAction; }
    QAction* copySmartsAction() const { return m_copySmartsAction; }
    QAction* pasteSmartsAction() const { return m_pasteSmartsAction; }

private:
    QAction* m_copyImageAction = nullptr;
    QAction* m_saveImageAction = nullptr;
    QAction* m_copySmartsAction = nullptr;
    QAction* m_pasteSmartsAction = nullptr;
};

template <class Sketcher> void QuerySketcherContextMenu::connectTo(Sketcher* sketcher)
{
    // Holds for the exact type only; a pointer to a subclass is refused too.
    static_assert(std::is_same_v<Sketcher, QuerySketcherWidget>,
                  "the background menu serves the query sketcher");
    connect(m_copyImageAction, &QAction::triggered, sketcher, &Sketcher::copyImage);
    connect(m_saveImageAction, &QAction::triggered, sketcher, &Sketcher::saveImage);
    connect(m_copySmartsAction, &QAction::triggered, sketcher, &Sketcher::copySmarts);
    connect(m_pasteSmartsAction, &QAction::triggered, sketcher, &Sketcher::pasteFromClipboard);
}
