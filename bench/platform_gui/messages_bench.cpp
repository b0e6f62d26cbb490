// Cost of a posted message: from the posting thread into the GUI thread's handler.
#include "platform/gui/qt_window.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

struct counting_window {
    QWidget widget;
    long handled = 0;
    qt_window_binding binding{&widget, [this](unsigned, wparam_t, lparam_t) -> lresult_t { return ++handled; }};
};

// Posts a batch from `threads` threads, then runs the GUI loop until every message was handled.
void BM_PostAndDeliver(benchmark::State& state) {
    app();
    const int threads = static_cast<int>(state.range(0));
    constexpr int per_thread = 10000;
    counting_window window;
    for (auto _ : state) {
        long target = window.handled + long(threads) * per_thread;
        std::vector<std::thread> posters;
        for (int t = 0; t < threads; ++t)
            posters.emplace_back([&] {
                for (int i = 0; i < per_thread; ++i)
                    post_message(window.binding.handle(), UM_JOB_PROGRESS, i, 0);
            });
        for (auto& p : posters)
            p.join();
        while (window.handled < target)
            QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * threads * per_thread);
}
BENCHMARK(BM_PostAndDeliver)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
