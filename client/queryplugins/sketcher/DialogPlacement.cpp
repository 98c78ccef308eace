#include "sketcher/DialogPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// The frame's top-left corner that keeps a frame of that size inside the area, nearest to the
// wanted corner.
QPoint keptInside(const QRect& area, const QPoint& wanted, const QSize& frame)
{
    const int x = std::max(area.left(), std::min(wanted.x(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

// Moves the dialog back inside its screen once the window system has put a frame around it.
class ScreenKeeper : public QObject
{
public:
    ScreenKeeper(QWidget* dialog, const QRect& area) : QObject(dialog), m_area(area) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QWidget*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            keepInside(dialog);
            // The frame is known only once the window is mapped.
            QTimer::singleShot(0, dialog, [this, dialog] { keepInside(dialog); });
        }
        return false;
    }

private:
    void keepInside(QWidget* dialog) const
    {
        const QRect frame = dialog->frameGeometry();
        const QPoint corner = keptInside(m_area, frame.topLeft(), frame.size());
        if (corner != frame.topLeft())
            dialog->move(dialog->pos() + (corner - frame.topLeft()));
    }

    QRect m_area;
};

} // namespace

void placeBesideView(QWidget* dialog, const QWidget* view, const QPoint& shift)
{
    const QPoint wanted = view->mapToGlobal(QPoint(view->width(), 0)) + shift;
    const QScreen* screen = view->screen();
    if (!screen) {
        dialog->move(wanted);
        return;
    }
    const QRect area = screen->availableGeometry();
    dialog->adjustSize();
    dialog->move(keptInside(area, wanted, dialog->size()));
    dialog->installEventFilter(new ScreenKeeper(dialog, area));
}
