#pragma once
// Engine failures of allocation and thread creation. The think threads catch them and tell the user.
#include <stdexcept>
#include <string>

struct hayateban_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "cannot allocate memory in pool::alloc()", "alloc_field overflow in shogiban::move()", ...
struct alloc_error : hayateban_error {
    using hayateban_error::hayateban_error;
};

// "cannot create thread."
struct l_thread_error : hayateban_error {
    l_thread_error() : hayateban_error("cannot create thread.") {}
    using hayateban_error::hayateban_error;
};
