#include "app/advice_controller.h"

#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "analysis/analyze_dialogs.h"
#include "analysis/graph_frame.h"
#include "analysis/tsumi_disp_dialog.h"
#include "app/debug_dialog.h"
#include "display/ban_input.h"
#include "display/chudan_dialog.h"
#include "display/kifu_frame.h"
#include "game/levels.h"
#include "game/user_ini.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"

namespace {

constexpr int kNoLimitHint = 35;

// Scored and problem modes keep the engine's advice to themselves.
bool hint_refused(const ViewModeFlags& f) {
    return f.rated.active || f.next_move_battle.active || f.dojo.active || f.story.active || f.mate_battle.active ||
           f.mate_rating.active || f.rokudan.active || f.hundred_levels.active || f.resign_challenge.active ||
           f.master_dojo_next.active || f.master_dojo_mate.active;
}

// The menu mate checks stay open to the challenges that only test the opening or the middle game.
bool menu_mate_refused(const ViewModeFlags& f) {
    return f.rated.active || f.next_move_battle.active || f.dojo.active || f.story.active || f.mate_battle.active ||
           f.mate_rating.active;
}

void set_ask_to_save() {
    if (CHayaApp* app = CHayaApp::Instance()) app->ask_to_save = true;
}

// The record analysis box's text with its count of positions done.
std::string AnalysisCountText(int done, int total) {
    return "棋譜を解析しています\n" + std::to_string(done) + " / " + std::to_string(total);
}

} // namespace

AdviceController::AdviceController(CHayaView& view) : v(view) {}

AdviceController::~AdviceController() = default;

CChudanDialog& AdviceController::Chudan() {
    if (!m_chudan) m_chudan = std::make_unique<CChudanDialog>(&v);
    return *m_chudan;
}

void AdviceController::OnNextMoveHint() {
    if (!v.Controller() || v.Mode() == ViewMode::replay || v.Mode() == ViewMode::consideration || hint_refused(v.ModeFlags())) return;
    if (v.Mode() == ViewMode::game_running) {
        if (v.Painter().Position().player_kinds[side_index(v.Painter().Side())] != GameSetup::kHuman) return;
    } else if (v.Mode() == ViewMode::board_edit) {
        return;
    } else if (v.Mode() == ViewMode::idle && !CheckPosition(v.Painter().Position(), false)) {
        message_box("玉が片方しか存在しません", app_title, MB_OK, v.handle());
        return;
    }
    kill_timer(v.handle(), TIMER_GAME_CLOCK);
    if (v.Mode() == ViewMode::game_running) v.Controller()->AbortThink();
    const ViewMode return_mode = m_hint.return_mode == ViewMode::record_analysis ? ViewMode::record_analysis : v.Mode();
    TakeHintSnapshot(*v.Controller(), return_mode, m_hint);

    const ComputerSettings& computer = v.Settings().computer;
    const int hint = computer.hint;
    const int kiryoku = return_mode == ViewMode::record_analysis ? CAnalyzeInitDialog().Kiryoku() : 0;
    if (return_mode != ViewMode::record_analysis && hint == kNoLimitHint) {
        if (CDebugDialog* dialog = GetDebugWindow()) dialog->show();
    }
    const GameSetup setup = MakeHintSetup(m_hint.players, side_index(v.Controller()->board().side()),
                                          LevelRating(HintLevel(return_mode, hint, kiryoku)),
                                          computer.search_parallel_num);
    v.Controller()->Reset(GameSetup::kKeepPosition, true);
    v.Controller()->SetPlayers(setup);
    v.SetMode(ViewMode::next_move_hint);
    v.ClearDrag();
    if (return_mode != ViewMode::record_analysis) v.SetStatusText("次の一手を思考中です");
    const int max_ms = hint == kNoLimitHint ? 3600000 : computer.GetMaxSearchTimeMs();
    if (!v.Controller()->StartThink(max_ms)) {
        // No think thread (the controller said so): nothing to wait for.
        if (return_mode == ViewMode::record_analysis) {
            RestoreHintRecord(*v.Controller(), m_hint);
            EndAnalysis(false);
        } else {
            RestoreAfterThink(true);
        }
        return;
    }
    if (return_mode == ViewMode::record_analysis) return;
    if (Chudan().ShowMessage("次の一手思考中", "次の一手を思考中です") != 1) {
        v.Controller()->AbortThink();
        if (return_mode == ViewMode::book_edit) v.Controller()->ReopenBookWritable();
    }
}

void AdviceController::OnHintDone() {
    v.Controller()->AbortThink();
    std::vector<std::string> line;
    v.Controller()->GetPV(line);
    if (m_hint.return_mode == ViewMode::record_analysis) {
        AnalysisStep(line);
        return;
    }
    v.SetStatusText("");
    ShowHintBox(line);
    RestoreAfterThink(true);
    if (m_hint.return_mode == ViewMode::book_edit) v.Controller()->ReopenBookWritable();
}

void AdviceController::RestoreAfterThink(bool keep_position) {
    const ViewMode mode = m_hint.return_mode;
    v.SetMode(mode);
    if (mode == ViewMode::game_running) v.Controller()->Reset(GameSetup::kKeepPosition, keep_position);
    RestoreHintPlayers(*v.Controller(), m_hint);
    RestoreHintRecord(*v.Controller(), m_hint);
    if (mode == ViewMode::game_running) {
        // The game goes on: the clock from now, the human's turn started again.
        v.Game().tick_stamp = 0;
        v.Game().OnTimer(TIMER_GAME_CLOCK);
        set_timer(v.handle(), TIMER_GAME_CLOCK, 100);
        v.Controller()->StartThink(v.Settings().computer.GetMaxSearchTimeMs());
    }
}

void AdviceController::ShowHintBox(const std::vector<std::string>& line) {
    CChudanDialog& box = Chudan();
    if (box.Cancelled()) return;
    box.CloseDone();
    if (m_hint.players.teaching && m_hint.return_mode == ViewMode::game_running) {
        v.SpeakMisc();
        return;
    }
    const std::string text = HintBoxText(line, v.Controller()->value());
    if (text.empty()) return;
    message_box(text, "次の一手", MB_OK, v.handle());
}

void AdviceController::OnAnalyzeKifu() {
    if (!v.Controller() || v.Mode() != ViewMode::idle) return;
    if (v.Painter().LastPly() == 0) {
        message_box("棋譜が空です", app_title, MB_OK, v.handle());
        return;
    }
    CAnalyzeInitDialog dialog(&v);
    if (dialog.exec() != QDialog::Accepted) return;
    v.SetMode(ViewMode::record_analysis);
    v.Painter().GotoPly(0);
    if (v.KifuFrame()) v.KifuFrame()->SelectPly(0);
    v.Painter().Redraw();
    v.update();
    if (!CheckPosition(v.Painter().Position(), false)) {
        message_box("初期局面に玉が片方しか存在しません", app_title, MB_OK, v.handle());
        v.SetMode(ViewMode::idle);
        return;
    }
    v.SetStatusText("棋譜を解析しています");
    m_analysis.clear();
    v.ShowAnalysisGraph();
    m_hint.return_mode = ViewMode::record_analysis;
    OnNextMoveHint();
    // The box stands while every step runs through the message loop; it counts the positions done.
    if (v.Mode() == ViewMode::next_move_hint && Chudan().ShowMessage("棋譜解析中", AnalysisCountText(0, v.Painter().LastPly() + 1)) != 1)
        send_message(v.handle(), UM_ANALYZE_STOP);
    v.SetStatusText("");
}

void AdviceController::AnalysisStep(const std::vector<std::string>& line) {
    // The think may have changed the record: the copy holds every finished step's results.
    RestoreHintRecord(*v.Controller(), m_hint);
    m_analysis.add(line, v.Controller()->value());
    const int n = m_analysis.size();
    if (n <= v.Painter().LastPly()) {
        v.Painter().GotoPly(n);
        v.Painter().Redraw();
        v.update();
        v.UpdateTurnPane();
        if (v.KifuFrame()) v.KifuFrame()->SelectPly(n);
        if (v.EvalGraph()) v.EvalGraph()->SetCurrentPly(n);
        if (v.AnalysisGraph()) v.AnalysisGraph()->SetCurrentPly(n);
    }
    v.Painter().Redraw();
    v.update();
    const std::vector<GraphRow> rows = ApplyAnalysisRun(v.Controller()->record(), m_analysis);
    if (v.AnalysisGraph()) {
        v.AnalysisGraph()->SetRows(rows, m_analysis.values.front());
        v.AnalysisGraph()->SetSide(v.Flipped() ? -1 : 1);
        v.ShowAnalysisGraph();
        v.AnalysisGraph()->raise();
    }
    Chudan().SetMessage(AnalysisCountText(std::min(n, v.Painter().LastPly() + 1), v.Painter().LastPly() + 1));
    if (n > v.Painter().LastPly()) {
        // A stopped analysis ends through UM_ANALYZE_STOP.
        if (Chudan().Cancelled()) return;
        EndAnalysis(true);
        return;
    }
    if (CheckPosition(v.Painter().Position(), false)) {
        OnNextMoveHint();
        return;
    }
    message_box("異常な局面に到達しましたので解析を中断します", app_title, MB_OK, v.handle());
    EndAnalysis(false);
}

void AdviceController::EndAnalysis(bool complete) {
    if (!Chudan().Cancelled()) Chudan().CloseDone();
    set_ask_to_save();
    v.SetMode(ViewMode::idle);
    m_hint.return_mode = ViewMode::idle;
    if (!complete) return;
    const CAnalyzeInitDialog settings;
    if (!settings.Estimation()) return;
    AnalysisStats stats;
    ComputeAnalysisStats(v.Controller()->record(), stats);
    CAnalyzeKifuResultDialog result(stats, settings.Kiryoku(), &v);
    result.exec();
}

void AdviceController::OnAnalyzeStop() {
    if (!v.Controller()) return;
    v.Controller()->AbortThink();
    RestoreHintRecord(*v.Controller(), m_hint);
    v.SetMode(ViewMode::idle);
    m_hint.return_mode = ViewMode::idle;
    v.Painter().Redraw();
    v.update();
    if (v.KifuFrame()) v.KifuFrame()->SelectPly(v.Painter().Ply());
}

// ---- mate checks

void AdviceController::OnMateCheckCommand(int id) {
    if (!v.Controller()) return;
    if (id == 40039) {
        if ((v.Mode() == ViewMode::game_running && v.Painter().Position().player_kinds[side_index(v.Painter().Side())] != GameSetup::kHuman) ||
            v.Mode() == ViewMode::replay || v.Mode() == ViewMode::board_edit || v.Mode() == ViewMode::consideration || hint_refused(v.ModeFlags()))
            return;
        const int attacker = v.Painter().Side();
        if (!v.Painter().HasKing(~attacker)) {
            message_box("相手玉が盤上にありません", app_title, MB_OK, v.handle());
            return;
        }
        RunMateCheck(attacker, false);
        return;
    }
    const bool first_king = id == 40058 || id == 40060;
    if (!v.Painter().HasKing(first_king ? FIRST : SECOND)) {
        message_box(first_king ? "先手玉が盤上にありません" : "後手玉が盤上にありません", app_title, MB_OK, v.handle());
        return;
    }
    RunMateCheck(first_king ? SECOND : FIRST, id == 40060 || id == 40061);
}

void AdviceController::RunMateCheck(int attacker, bool shortest) {
    if (menu_mate_refused(v.ModeFlags()) || v.Mode() == ViewMode::board_edit) return;
    kill_timer(v.handle(), TIMER_GAME_CLOCK);
    if (v.Mode() == ViewMode::game_running) v.Controller()->AbortThink();
    TakeHintSnapshot(*v.Controller(), v.Mode(), m_hint);
    v.ClearDrag();
    v.SetStatusText("詰みチェックを実行中です");
    v.Controller()->Reset(GameSetup::kKeepPosition, false);
    v.SetMode(ViewMode::game_running);
    m_mate = {attacker, shortest};
    if (!v.Controller()->StartMateSearch(attacker, shortest)) {
        RestoreAfterThink(false);
        return;
    }
    if (Chudan().ShowMessage("詰みチェック中", "詰みチェックを実行中です") != 1) v.Controller()->AbortThink();
}

void AdviceController::OnMateResult() {
    if (!v.Controller() || v.Mode() == ViewMode::idle) return;
    std::string sequence;
    std::vector<move_word> moves;
    int attacker = m_mate.attacker;
    const int length = v.Controller()->OnMateResult(sequence, moves, attacker);
    v.SetStatusText("");
    bool add = false;
    if (!Chudan().Cancelled()) {
        Chudan().CloseDone();
        const MateResultText result =
            BuildMateResult(length, v.Controller()->value(), !v.Controller()->avoided_positions().empty(), sequence,
                            attacker == v.Controller()->board().side(), m_hint.return_mode, v.Controller()->mate_known());
        CTsumiDispDialog dialog(&v);
        dialog.SetResult(result.text, result.add_allowed);
        dialog.SetAnotherAllowed(result.another_allowed);
        dialog.exec();
        if (dialog.AnotherRequested() && result.another_allowed) {
            v.SetStatusText("別解を探索中です");
            if (v.Controller()->StartMateSearch(m_mate.attacker, m_mate.shortest, &moves)) {
                if (Chudan().ShowMessage("別解探索中", "別解を探索中です") != 1) v.Controller()->AbortThink();
                return;  // the next UM_MATE_RESULT finishes the check
            }
        }
        add = dialog.AddRequested() && result.add_allowed;
    }
    RestoreAfterThink(false);
    if (m_hint.return_mode == ViewMode::game_running) return;
    if (!add) return;

    wait_cursor wait;
    v.DismissEvalGraph();
    v.DismissAnalysisGraph();
    kifu_tree copy(v.Controller()->record());
    kifu_node* last = AppendSolution(copy, copy.node_at_path(v.Controller()->record(), v.Controller()->current_node()), moves);
    if (last == nullptr) return;
    v.Painter().SetKifu(copy, last);
    v.UpdateGraph(false);
    if (v.HasRecordEvaluations(0)) v.ShowEvalGraph();
    v.UpdateGraph(true);
    if (v.HasRecordEvaluations(1)) v.ShowAnalysisGraph();
    if (v.KifuFrame()) {
        v.KifuFrame()->TruncateAfter(0);
        const kifu_tree& record = v.Controller()->record();
        for (const kifu_node* node = record.root().next(); node != nullptr; node = node->next())
            v.KifuFrame()->AddMoveRow(*node, false);
        // The record window ends on the ply the board shows.
        v.KifuFrame()->SelectPly(v.Painter().Ply());
    }
    set_ask_to_save();
    v.Painter().Redraw();
    v.update();
}
