// Cost of the board painter's full repaint at each window size, and of one square's partial repaint, on the
// pictures in the program folder's bmp/ (run from the program folder, QT_QPA_PLATFORM=offscreen).
#include "display/ban_painter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return *a;
}

struct BenchPainter {
    QImage buffer{1280, 1024, QImage::Format_RGB32};
    CBanPainter painter;
    explicit BenchPainter(int size) {
        app();
        painter.InitDCs(&buffer, nullptr);
        painter.LoadPieceBitmaps(size, 0, true, 0, "");
        painter.SetPosition(FIRST, start_position());
        painter.Position().last_move = make_move(make_square(7, 7), make_square(7, 6), PAWN, false);
    }
};

// Redraw: background, pieces, hands, names, shadows of every square, clocks, the copy to the back buffer.
void BM_Redraw(benchmark::State& state) {
    BenchPainter b(static_cast<int>(state.range(0)));
    for (auto _ : state)
        b.painter.Redraw();
}
BENCHMARK(BM_Redraw)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// One square and the strip below it, with shadows, as a move or a pick-up redraws it.
void BM_SquareArea(benchmark::State& state) {
    BenchPainter b(static_cast<int>(state.range(0)));
    for (auto _ : state)
        b.painter.RefreshSquareArea(7, 7);
}
BENCHMARK(BM_SquareArea)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The whole picture set-up of a size change.
void BM_LoadPieceBitmaps(benchmark::State& state) {
    BenchPainter b(static_cast<int>(state.range(0)));
    for (auto _ : state)
        b.painter.LoadPieceBitmaps(static_cast<int>(state.range(0)), 0, true, 0, "");
}
BENCHMARK(BM_LoadPieceBitmaps)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
