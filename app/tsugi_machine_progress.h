#pragma once
// CTsugiMachineProgressDialog, "問題作成中": the next-move machine's question made by the engine playing itself on
// the job thread (gentsugi_thread) while the box shows its progress; "中断" stops it.
#include "app/progress_dialog.h"
#include "core/shogiban.h"
#include "platform/program_rng.h"
#include "search/tsugi_gen.h"

#include <functional>

class Searcher;

// The generator's settings for a level (0 初級 .. 2 上級: budget (level + 5) x 100) and a thinking time (0 短い
// .. 2 長い: at least 1, 2 or 4 games).
tsugi_settings TsugiMachineSettings(int level, int time);

class gentsugi_thread final : public progress_target_thread {
public:
    gentsugi_thread(hwnd dialog, Searcher& searcher, const tsugi_settings& settings, move_word& expected, shogiban& board)
        : progress_target_thread(dialog), m_searcher(searcher), m_settings(settings), m_expected(expected), m_board(board),
          m_seed(program_rng()()) {}

protected:
    void run_job() override;

private:
    Searcher& m_searcher;
    tsugi_settings m_settings;
    move_word& m_expected;
    shogiban& m_board;
    // Drawn on the GUI thread: the process generator is not shared with the job thread.
    std::uint32_t m_seed;
};

class CTsugiMachineProgressDialog final : public CProgressDialog {
public:
    CTsugiMachineProgressDialog(Searcher& searcher, const tsugi_settings& settings, move_word& expected,
                                shogiban& board, QWidget* parent = nullptr)
        : CProgressDialog(parent), m_searcher(searcher), m_settings(settings), m_expected(expected), m_board(board) {}

protected:
    void OnInitDialog() override;
    // "中断" also stops the search in progress, so the job ends at once.
    void reject() override;

private:
    Searcher& m_searcher;
    tsugi_settings m_settings;
    move_word& m_expected;
    shogiban& m_board;
};
