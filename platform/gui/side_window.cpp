#include "platform/gui/side_window.h"

#include <QCloseEvent>

layout_rect window_rect_of(const QWidget* widget) {
    QRect g = widget->geometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void move_window_to(QWidget* widget, const layout_rect& r) {
    widget->setGeometry(r.left, r.top, r.width(), r.height());
}

QFont record_font(int points) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(points);
    return font;
}

side_window::side_window(QWidget* owner, hwnd view, const char* title, const layout_rect& first)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMinMaxButtonsHint),
      m_view(view) {
    setWindowTitle(QString::fromUtf8(title));
    move_window_to(this, first);
}

void side_window::MoveWindow(const layout_rect& rect) {
    move_window_to(this, rect);
    OnWindowChanged(true);
    OnWindowChanged(false);
}

void side_window::OnWindowChanged(bool) {
    m_placement.window_changed(WindowRect());
}

void side_window::OnCloseBox() {
    hide();
}

void side_window::MoveToPlacement() {
    move_window_to(this, m_placement.screen_rect());
}

void side_window::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    OnWindowChanged(true);
}

void side_window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnWindowChanged(false);
}

void side_window::closeEvent(QCloseEvent* event) {
    // Closing only hides: the window lives as long as its owner.
    event->ignore();
    OnCloseBox();
}
