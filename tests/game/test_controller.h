#pragma once
// A think controller for tests: posting to a headless view, with a small transposition table.
#include <memory>

#include "game/headless_view.h"
#include "game/think_controller.h"

inline std::unique_ptr<ThinkController> make_test_controller(HeadlessView& view,
                                                             const ThinkViewState* view_state = nullptr) {
    ThinkEnvironment env;
    env.view = view.handle();
    env.view_state = view_state;
    env.table_entries = 1 << 16;
    return std::make_unique<ThinkController>(env);
}
