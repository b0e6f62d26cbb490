#include "platform/gui/side_window.h"

#include "platform/gui/gui_services.h"

#include <QCloseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// The decorations the window manager gives a window: its own once it is framed; before that those last seen on
// a framed window (the window manager frames the program's windows alike), none without a window manager.
QMargins decorations_of(const QWidget* widget) {
    static QMargins seen;
    const QRect frame = widget->frameGeometry();
    const QRect inner = widget->geometry();
    if (frame != inner) {
        seen = QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
        return seen;
    }
    return seen;
}

} // namespace

layout_rect window_rect_of(const QWidget* widget) {
    // Framed, pos() is the frame's corner; not yet framed, it is where move() will put the frame's corner.
    const QMargins m = decorations_of(widget);
    const QPoint at = widget->pos();
    const QSize size = widget->size().grownBy(m);
    return {at.x(), at.y(), at.x() + size.width(), at.y() + size.height()};
}

void move_window_to(QWidget* widget, const layout_rect& r) {
    // A window held in a pane of the main window is placed by the pane.
    if (!widget->isWindow())
        return;
    // The decorations are taken off the size; move() places the frame's corner.
    const QMargins m = decorations_of(widget);
    widget->resize(std::max(1, r.width() - m.left() - m.right()), std::max(1, r.height() - m.top() - m.bottom()));
    widget->move(r.left, r.top);
}

void centre_on_owner(QWidget* window, const QWidget* owner) {
    if (!owner)
        return;
    const QWidget* main = owner->window();
    const QRect over = main->frameGeometry();
    const layout_rect now = window_rect_of(window);
    const int left = over.left() + (over.width() - now.width()) / 2;
    const int top = over.top() + (over.height() - now.height()) / 2;
    layout_rect at = now.moved(left - now.left, top - now.top);
    if (const QScreen* screen = main->screen()) {
        const QRect area = screen->availableGeometry();
        // The title bar first: a window taller than the screen keeps its top edge in view.
        const int dx = std::max(std::min(0, area.left() + area.width() - at.right), area.left() - at.left);
        const int dy = std::max(std::min(0, area.top() + area.height() - at.bottom), area.top() - at.top);
        at = at.moved(dx, dy);
    }
    window->move(at.left, at.top);
}

void own_tool_window(QWidget* window, QWidget* owner) {
    window->setWindowFlag(Qt::Tool, true);
    window->winId(); // the native window, whose owner is set below
    if (owner && window->windowHandle()) {
        owner->window()->winId();
        window->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
}

QFont record_font(int points) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(points);
    return font;
}

side_window::side_window(QWidget* owner, hwnd view, const char* title, const layout_rect& first)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_view(view) {
    setWindowTitle(QString::fromUtf8(title));
    move_window_to(this, first);
}

void side_window::MoveWindow(const layout_rect& rect) {
    move_window_to(this, rect);
    OnWindowChanged(true);
    OnWindowChanged(false);
}

void side_window::SetOffset(int dx, int dy) {
    m_placement.dx = dx;
    m_placement.dy = dy;
    MoveToPlacement();
}

void side_window::OnWindowChanged(bool) {
    if (isWindow())
        m_placement.window_changed(WindowRect());
}

QSize side_window::sizeHint() const {
    // In a pane: the size the window's layout gives it at the board size.
    if (!isWindow() && m_placement.rect.width() > 0 && m_placement.rect.height() > 0)
        return {m_placement.rect.width(), m_placement.rect.height()};
    return QWidget::sizeHint();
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
    // The program's quit closes it for good.
    if (quitting()) {
        event->accept();
        return;
    }
    // Closing only hides: the window lives as long as its owner.
    event->ignore();
    OnCloseBox();
}
