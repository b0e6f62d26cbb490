#pragma once
// Window messages between threads and windows, in the shape the rest of the program expects: a window is a
// handle, worker threads post numbered messages to it, the GUI thread sends them. Qt-free, so engine-side code
// (the think controller, background jobs) can post without linking Qt; the Qt half (qt_window.h) makes a widget
// a message_window.
#include <cstdint>

using wparam_t = std::intptr_t;
using lparam_t = std::intptr_t;
using lresult_t = std::intptr_t;

// A window handle. 0 is no window; a handle is never reused while the process runs.
enum class hwnd : std::uint32_t { none = 0 };

// Standard message numbers the program uses (the same values as elsewhere, to keep the tables recognisable).
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_COPYDATA = 0x004A;
constexpr unsigned WM_COMMAND = 0x0111;
constexpr unsigned WM_TIMER = 0x0113;
constexpr unsigned WM_USER = 0x0400;

// The program's private messages (WM_USER + n).
constexpr unsigned UM_THINK_DONE = WM_USER + 100;         // side index, 0
constexpr unsigned UM_MOVE_MADE = WM_USER + 101;          // mover's side index, mate flag
constexpr unsigned UM_MATE_RESULT = WM_USER + 102;        // 0, 0
constexpr unsigned UM_GAME_OVER = WM_USER + 103;          // losing side 0 / -1 (999 draw), reason
constexpr unsigned UM_GOTO_PLY = WM_USER + 104;           // ply, source window 0..3
constexpr unsigned UM_BOOK_LIST_CLICK = WM_USER + 105;    // index, 1
constexpr unsigned UM_ANALYZE_STOP = WM_USER + 106;       // 0, 0
constexpr unsigned UM_KENTO_LIST_CLICK = WM_USER + 107;   // 0, candidate
constexpr unsigned UM_KIFUSYU_LIST_CLICK = WM_USER + 108; // index, 1
constexpr unsigned UM_KIFUSYU_CLOSED = WM_USER + 109;     // 0, 0
constexpr unsigned UM_JOB_PROGRESS = WM_USER + 110;       // percent, 0 (to a progress dialog)
constexpr unsigned UM_JOB_DONE = WM_USER + 111;           // 0, 0 (to a progress dialog)
constexpr unsigned UM_STORY_PROBLEM = WM_USER + 112;      // problem number, attempt
constexpr unsigned UM_STORY_RESULT = WM_USER + 113;       // 1 solved or 0, attempt count
constexpr unsigned UM_STORY_END = WM_USER + 114;          // 0, 0
constexpr unsigned UM_LESSON_LIST_CLICK = WM_USER + 115;  // index, 1
constexpr unsigned UM_LESSON_END = WM_USER + 116;         // 0, 0
constexpr unsigned UM_VIEWING_END = WM_USER + 117;        // 0, 0
constexpr unsigned UM_VIEWING_NEXT = WM_USER + 118;       // game, 0
constexpr unsigned UM_RESIGN_CHALLENGE = WM_USER + 119;   // 0, 0

// The record a WM_COPYDATA message points to (lparam): a kind word and a block of bytes.
struct copy_data_message {
    std::uint32_t kind;
    std::uint32_t size;
    const void* data; // null when size is 0
};

// What a window must do to take part. The Qt widgets get it from qt_window.h; tests may implement it directly.
class message_window {
public:
    virtual ~message_window() = default;
    // Queues a message for the window's thread; called from any thread under the registry's lock, so it must
    // not call back into this file. Messages posted to one window arrive in the order they were posted.
    virtual void post(unsigned msg, wparam_t wparam, lparam_t lparam) = 0;
    // Handles a message at once, on the calling (GUI) thread; returns the handler's answer.
    virtual lresult_t handle(unsigned msg, wparam_t wparam, lparam_t lparam) = 0;
    // Arms (or re-arms) the timer `id` to deliver WM_TIMER (id, 0) every `ms` milliseconds.
    virtual void set_timer(unsigned id, unsigned ms) = 0;
    // Stops the timer `id`; returns false when it was not armed.
    virtual bool kill_timer(unsigned id) = 0;
};

// Gives a window its handle; the window must call unregister_window before it is destroyed.
hwnd register_window(message_window* window);
// Forgets a handle: later posts to it fail. Returns once no thread is inside post() for this window.
void unregister_window(hwnd handle);

// Posts a message to a window from any thread; returns false when the handle names no live window.
bool post_message(hwnd target, unsigned msg, wparam_t wparam = 0, lparam_t lparam = 0);
// Calls the window's handler directly; GUI thread only. Returns the handler's answer, or 0 when the handle names
// no live window.
lresult_t send_message(hwnd target, unsigned msg, wparam_t wparam = 0, lparam_t lparam = 0);
// Arms the window's timer `id` for WM_TIMER every `ms` milliseconds (re-arming replaces it); GUI thread only.
// Returns false when the handle names no live window.
bool set_timer(hwnd target, unsigned id, unsigned ms);
// Stops the window's timer `id`; returns false when the window or the timer does not exist. GUI thread only.
bool kill_timer(hwnd target, unsigned id);
