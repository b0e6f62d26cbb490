/*
 * Carries numbered messages to a widget's handler through Qt's event system. Construction
 * registers the binding for a handle and enters it in the map that widget_of() reads. post() wraps
 * a message in an event, customEvent() unwraps it for handle(), and timer ticks arrive there too,
 * so queued, timed and direct calls share one thread check and one handler.
 */
#include "platform/gui/qt_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <unordered_map>

namespace {

const QEvent::Type posted_message_type = static_cast<QEvent::Type>(QEvent::registerEventType());

struct posted_message final : QEvent {
    posted_message(unsigned m, wparam_t w, lparam_t l) : QEvent(posted_message_type), msg(m), wparam(w), lparam(l) {}
    unsigned msg;
    wparam_t wparam;
    lparam_t lparam;
};

// GUI thread only: handle -> binding, for widget_of.
std::unordered_map<std::uint32_t, qt_window_binding*>& bindings() {
    static std::unordered_map<std::uint32_t, qt_window_binding*> map;
    return map;
}

} // namespace

qt_window_binding::qt_window_binding(QWidget* widget, handler_fn handler)
    : m_widget(widget), m_handler(std::move(handler)) {
    m_handle = register_window(this);
    bindings()[static_cast<std::uint32_t>(m_handle)] = this;
}

qt_window_binding::~qt_window_binding() {
    // After this no thread can post to us; QObject's destructor then drops the events still queued.
    unregister_window(m_handle);
    bindings().erase(static_cast<std::uint32_t>(m_handle));
}

void qt_window_binding::post(unsigned msg, wparam_t wparam, lparam_t lparam) {
    // postEvent() may be called from any thread and takes ownership of the event, which is
    // delivered later on the thread this object lives in.
    QCoreApplication::postEvent(this, new posted_message(msg, wparam, lparam));
}

lresult_t qt_window_binding::handle(unsigned msg, wparam_t wparam, lparam_t lparam) {
    if (QThread::currentThread() != thread())
        return 0; // handlers touch widgets: only the GUI thread may run them
    return m_handler ? m_handler(msg, wparam, lparam) : 0;
}

void qt_window_binding::set_timer(unsigned id, unsigned ms) {
    // A new id gets a null entry, which the reference then fills. Re-arming restarts the same
    // QTimer, so its timeout is connected once per id and ticks are not doubled.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { handle(WM_TIMER, id, 0); });
    }
    timer->start(static_cast<int>(ms));
}

bool qt_window_binding::kill_timer(unsigned id) {
    auto it = m_timers.find(id);
    // A stopped timer stays in the map for reuse, so isActive() tells an armed one from one
    // already stopped.
    if (it == m_timers.end() || !it->second->isActive())
        return false;
    it->second->stop();
    return true;
}

void qt_window_binding::customEvent(QEvent* event) {
    if (event->type() != posted_message_type)
        return QObject::customEvent(event);
    auto* message = static_cast<posted_message*>(event);
    handle(message->msg, message->wparam, message->lparam);
}

QWidget* widget_of(hwnd handle) {
    auto it = bindings().find(static_cast<std::uint32_t>(handle));
    return it == bindings().end() ? nullptr : it->second->widget();
}
