#pragma once
// Makes a Qt widget a message window: it gets a handle, posted messages arrive as Qt events on the GUI thread in
// the order they were posted, and timers by id deliver WM_TIMER. A widget holds one qt_window_binding as a member
// (destroyed before the widget itself, so no message reaches a half-destroyed widget).
#include "platform/gui/window_messages.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QTimer;

class qt_window_binding final : public QObject, public message_window {
public:
    using handler_fn = std::function<lresult_t(unsigned msg, wparam_t wparam, lparam_t lparam)>;

    // Registers `widget` with the handler that answers its messages; must run on the GUI thread.
    qt_window_binding(QWidget* widget, handler_fn handler);
    ~qt_window_binding() override;
    qt_window_binding(const qt_window_binding&) = delete;
    qt_window_binding& operator=(const qt_window_binding&) = delete;

    // The widget's handle.
    hwnd handle() const { return m_handle; }
    // The widget (null once it is gone).
    QWidget* widget() const { return m_widget; }

    void post(unsigned msg, wparam_t wparam, lparam_t lparam) override;
    lresult_t handle(unsigned msg, wparam_t wparam, lparam_t lparam) override;
    void set_timer(unsigned id, unsigned ms) override;
    bool kill_timer(unsigned id) override;

protected:
    void customEvent(QEvent* event) override;

private:
    QPointer<QWidget> m_widget;
    handler_fn m_handler;
    hwnd m_handle;
    std::map<unsigned, QTimer*> m_timers;
};

// The widget of a handle registered through qt_window_binding; null for any other handle. GUI thread only.
QWidget* widget_of(hwnd handle);
