#include "app/consideration_controller.h"

#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "analysis/kento_frame.h"
#include "display/ban_input.h"
#include "display/kifu_frame.h"
#include "game/kento_table.h"
#include "platform/debug_log.h"
#include "platform/gui/gui_services.h"

#include <QString>

void ConsiderationController::OnKento() {
    if (!v.Controller() || v.Mode() != ViewMode::idle) return;
    if (CHayaApp* app = CHayaApp::Instance()) app->ask_to_save = true;
    v.SetMode(ViewMode::consideration);
    v.Painter().SetMode(ViewMode::consideration);
    v.Game().kokose = KokoseState::idle;
    v.ClearDrag();
    v.Painter().SetPlayerKinds(GameSetup::kHuman, GameSetup::kHuman);
    v.Controller()->Reset(GameSetup::kKeepPosition, true);
    GameSetup players;
    v.Controller()->GetPlayers(players);
    players.teaching = false;
    v.Controller()->SetPlayers(players);
    v.Controller()->ClearPositionTable();
    const int last_ply = v.Painter().LastPly();
    v.Painter().ResetToCurrentPly();
    v.Painter().Position().last_ply = last_ply;
    v.Painter().Redraw();
    v.update();
    repaint_now(v.handle());
    if (v.KentoFrame()) {
        v.KentoFrame()->ClearCandidates();
        v.KentoFrame()->show();
    }
    ClearDebugLog();

    v.EnableMenuSet(true);
    if (v.Frame()) {
        for (int id : {40038, 40032, 40036, 40058, 40059, 40060, 40061, 40040, 40106, 40105, 40114, 40116, 40117, 40110})
            v.Frame()->EnableCommand(id, false);
        v.Frame()->EnableCommand(40037, true);
    }
    v.SetToolbarIndeterminate(true);
    if (v.Frame()) {
        for (int id : {40037, 40086, 40089, 40091, 40093}) v.Frame()->SetButtonIndeterminate(id, false);
        for (int id : {40036, 40038, 40040, 40039}) v.Frame()->SetButtonIndeterminate(id, true);
        const std::string title =
            v.KifuFileName().empty() ? "新規棋譜 - 疾風16" : v.KifuFileName() + " * - 疾風16";
        v.Frame()->setWindowTitle(QString::fromUtf8(title.c_str()));
    }
    v.UpdateTurnPane();
    v.SetStatusText("検討中です （いつでも手を指したり、これまでの局面に移動したりできます）");
    v.Game().tick_stamp = 0;
    RestartConsideration();
    set_timer(v.handle(), TIMER_GAME_CLOCK, 100);
}

void ConsiderationController::RestartConsideration() {
    const bool can_analyse = CheckPosition(v.Painter().Position(), false);
    kento_table::instance().request_restart(can_analyse);
    if (can_analyse) v.Controller()->StartAnalysis();
}

void ConsiderationController::OnKentoListClick(int row) {
    if (!v.Controller() || v.Mode() != ViewMode::consideration) return;
    kill_timer(v.handle(), TIMER_GAME_CLOCK);
    const int mover_index = side_index(v.Painter().Side());
    // The move-made handler treats the coming move as an engine move.
    v.Painter().Position().player_kinds[mover_index] = GameSetup::kComputer;
    v.SetMode(ViewMode::consideration_paused);
    move_word move = 0;
    {
        kento_table& table = kento_table::instance();
        std::lock_guard lock(table.lock);
        if (row >= 0 && row < table.record.line_count) move = table.record.lines[row].move;
    }
    kifu_node* node = v.Controller()->current_node();
    kifu_node* child = move != 0 && node ? node->find_child(move) : nullptr;
    if (move == 0 || child != nullptr) {
        // No engine move: the side stays the user's.
        v.Painter().Position().player_kinds[mover_index] = GameSetup::kHuman;
        v.SetMode(ViewMode::consideration);
        if (child != nullptr) {
            const int next = v.Painter().Ply() + 1;
            if (node->next() != child) {
                v.Painter().SpliceLine(next, child);
                if (v.KifuFrame()) v.KifuFrame()->RefillFrom(next);
            }
            v.OnGotoPly(next, 3);
        }
        v.OnTimer(TIMER_GAME_CLOCK);
        return;
    }
    if (v.KifuFrame()) v.KifuFrame()->TruncateAfter(v.Painter().Ply());
    ConsiderationMove(move);
}

void ConsiderationController::ConsiderationMove(move_word move) {
    if (v.Game().PlayUserMove(move)) return;
    // Nothing was analysing (the position cannot be analysed): the move is made here and handled like any
    // other, which returns the view to consideration.
    v.Controller()->ApplyMove({move});
    v.Game().OnMoveMade(0);
}

void ConsiderationController::ResumeConsideration(int mover) {
    v.Painter().Position().player_kinds[side_index(mover)] = GameSetup::kHuman;
    v.Controller()->StopAnalysis();
    if (v.KentoFrame()) v.KentoFrame()->ClearCandidates();
    RestartConsideration();
    set_timer(v.handle(), TIMER_GAME_CLOCK, 100);
    v.SetMode(ViewMode::consideration);
}

void ConsiderationController::HideConsideration() {
    v.Controller()->StopAnalysis();
    if (v.KentoFrame()) v.KentoFrame()->hide();
}
