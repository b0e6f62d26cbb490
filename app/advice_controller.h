#pragma once
// The engine's advice: the next-move hint, record analysis and the mate checks. Each runs the think controller
// for the user under the interrupt box and puts the players, clocks and record back afterwards. The view is its
// host: the think controller, the painter, the record and graph windows, the game loop a hint interrupts.
#include "analysis/engine_advice.h"

#include <memory>
#include <string>
#include <vector>

class CChudanDialog;
struct view_host;

class AdviceController {
public:
    explicit AdviceController(view_host& view);
    ~AdviceController();

    // 40040 次の一手: the engine thinks once for the side to move at the hint strength, without clocks, under
    // the interrupt box; OnHintDone shows the answer and puts players, clocks and record back.
    void OnNextMoveHint();
    // UM_THINK_DONE in the next-move hint mode: the hint's end, or one step of a record analysis.
    void OnHintDone();
    // The hint's answer in a box "次の一手" (nothing when the user stopped the hint; a teaching game's
    // character speaks instead during a game).
    void ShowHintBox(const std::vector<std::string>& line);
    // 40074 棋譜解析: every position of the current line in turn, the results in the record's second
    // evaluations and the analysis graph, then the strength estimate.
    void OnAnalyzeKifu();
    // UM_ANALYZE_STOP: the user stopped the analysis; the results so far stay.
    void OnAnalyzeStop();
    // The five mate checks: 40058/40060 the first player's king (fast, shortest), 40059/40061 the second
    // player's, 40039 the opponent's king of the side to move.
    void OnMateCheckCommand(int id);
    void RunMateCheck(int attacker, bool shortest);
    // UM_MATE_RESULT: the result dialog, another solution on request, the state put back, the solution added.
    void OnMateResult();
    // The interrupt box "中断" the advice runs under (made at the first use).
    CChudanDialog& Chudan();

private:
    void AnalysisStep(const std::vector<std::string>& line);
    void EndAnalysis(bool complete);
    // Puts the snapshot back after a think; a game goes on (its restart keeps the position or not).
    void RestoreAfterThink(bool keep_position);

    view_host& v;
    HintSnapshot m_hint;
    AnalysisRun m_analysis;
    std::unique_ptr<CChudanDialog> m_chudan;
    struct mate_search_state {
        int attacker = 0;
        bool shortest = false;
    } m_mate;
};
