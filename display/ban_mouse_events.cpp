#include "display/ban_mouse_events.h"

#include <QMouseEvent>

bool RouteBanMouseEvent(QMouseEvent* event, BanMouseHost& host, BanPosition& pos, const BanLayout& layout,
                        BanMouseState& state) {
    const QPoint p = event->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton) BanLButtonDown(host, pos, layout, state, p.x(), p.y());
        else if (event->button() == Qt::RightButton) BanRButtonDown(host, pos, layout, state, p.x(), p.y());
        else return false;
        return true;
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton) return false;
        BanLButtonUp(host, pos, layout, state, p.x(), p.y());
        return true;
    case QEvent::MouseMove:
        BanMouseMove(host, pos, layout, state, p.x(), p.y());
        return true;
    default:
        return false;
    }
}
