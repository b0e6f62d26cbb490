#include "platform/gui/window_messages.h"

#include <mutex>
#include <unordered_map>

namespace {

struct registry {
    std::mutex lock;
    std::unordered_map<std::uint32_t, message_window*> windows;
    std::uint32_t next = 1;
};

registry& the_registry() {
    static registry r;
    return r;
}

// Looks a window up for a call on the GUI thread: only that thread destroys windows, so the pointer stays valid
// for the call without holding the lock (a handler may itself post, send or unregister).
message_window* find(hwnd handle) {
    registry& r = the_registry();
    std::lock_guard guard(r.lock);
    auto it = r.windows.find(static_cast<std::uint32_t>(handle));
    return it == r.windows.end() ? nullptr : it->second;
}

} // namespace

hwnd register_window(message_window* window) {
    registry& r = the_registry();
    std::lock_guard guard(r.lock);
    std::uint32_t id = r.next++;
    r.windows.emplace(id, window);
    return static_cast<hwnd>(id);
}

void unregister_window(hwnd handle) {
    registry& r = the_registry();
    std::lock_guard guard(r.lock);
    r.windows.erase(static_cast<std::uint32_t>(handle));
}

bool post_message(hwnd target, unsigned msg, wparam_t wparam, lparam_t lparam) {
    registry& r = the_registry();
    // The lock is held while posting so the window cannot be unregistered and destroyed half-way.
    std::lock_guard guard(r.lock);
    auto it = r.windows.find(static_cast<std::uint32_t>(target));
    if (it == r.windows.end())
        return false;
    it->second->post(msg, wparam, lparam);
    return true;
}

lresult_t send_message(hwnd target, unsigned msg, wparam_t wparam, lparam_t lparam) {
    message_window* window = find(target);
    return window ? window->handle(msg, wparam, lparam) : 0;
}

bool set_timer(hwnd target, unsigned id, unsigned ms) {
    message_window* window = find(target);
    if (!window)
        return false;
    window->set_timer(id, ms);
    return true;
}

bool kill_timer(hwnd target, unsigned id) {
    message_window* window = find(target);
    return window && window->kill_timer(id);
}
