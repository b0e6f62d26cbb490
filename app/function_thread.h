#pragma once
// An l_thread that runs a given function: the sound thread and the job threads need nothing more.
#include "platform/threads.h"

#include <functional>

class function_thread final : public l_thread {
public:
    // Creates the (waiting) thread; resume() starts body. Throws l_thread_error when it cannot be created.
    function_thread(bool below_normal, std::function<void()> body)
        : l_thread(below_normal), m_body(std::move(body)) {}
    // Waits for the body to end.
    ~function_thread() override { join(); }

private:
    void run() override { m_body(); }
    std::function<void()> m_body;
};
