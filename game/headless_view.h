#pragma once
// A window without a screen: it queues posted messages and runs its timers for a thread that waits on it.
// Command-line tools and tests stand it in for the board view to drive the think controller.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/gui/window_messages.h"

struct view_message {
    unsigned msg = 0;
    wparam_t wparam = 0;
    lparam_t lparam = 0;
};

class HeadlessView final : public message_window {
public:
    // Registers the window; handle() names it.
    HeadlessView();
    // Unregisters it.
    ~HeadlessView() override;
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

    hwnd handle() const { return handle_; }

    void post(unsigned msg, wparam_t wparam, lparam_t lparam) override;
    // Posted messages are only queued; a direct call is queued the same way and answers 0.
    lresult_t handle(unsigned msg, wparam_t wparam, lparam_t lparam) override;
    void set_timer(unsigned id, unsigned ms) override;
    bool kill_timer(unsigned id) override;

    // Waits for the next posted message or a timer that falls due (WM_TIMER, id, 0), at most `timeout`.
    // Returns false when neither came in time.
    bool WaitMessage(view_message& out, std::chrono::milliseconds timeout);
    // The timers armed now.
    bool timer_armed(unsigned id) const;

private:
    using clock = std::chrono::steady_clock;
    struct timer {
        clock::time_point due;
        std::chrono::milliseconds interval;
    };
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<view_message> queue_;
    std::map<unsigned, timer> timers_;
    hwnd handle_ = hwnd::none;
};
