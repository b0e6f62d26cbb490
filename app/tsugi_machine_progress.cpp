#include "app/tsugi_machine_progress.h"

#include "platform/program_rng.h"
#include "search/searcher.h"

#include <atomic>
#include <random>

tsugi_settings TsugiMachineSettings(int level, int time) {
    tsugi_settings s;
    s.mlogp = (level + 5) * 100;
    s.games = 1 << time;
    return s;
}

void gentsugi_thread::run_job() {
    std::mt19937 random(m_seed);
    std::atomic<bool> stop{false};
    // A stop left raised by an earlier search would end every search of the games at once.
    m_searcher.control().stop.clear();
    // The generator polls its flag once a ply; the box's cancel reaches it through the progress report.
    const move_word answer = generate_tsugi_problem(m_searcher, m_board, m_settings, random, nullptr, &stop, [&](int percent) {
        if (IsCancelled())
            stop = true;
        ReportProgress(percent);
    });
    if (stop || IsCancelled())
        return;
    m_expected = answer;
    ReportDone();
}

void CTsugiMachineProgressDialog::reject() {
    m_searcher.control().stop.raise();
    CProgressDialog::reject();
    m_searcher.control().stop.clear();
}

void CTsugiMachineProgressDialog::OnInitDialog() {
    SetTexts("問題作成中", "次の一手問題を作成中です");
    SetJob(std::make_unique<gentsugi_thread>(handle(), m_searcher, m_settings, m_expected, m_board));
    CProgressDialog::OnInitDialog();
}
