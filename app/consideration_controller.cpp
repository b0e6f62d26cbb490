/*
 * Runs the mode in which the user moves for both sides while the engine analyses the shown
 * position. OnKento sets up the players, board, menus and clock timer and starts the first
 * analysis. A move from the list goes through consideration_paused and ConsiderationMove, and
 * ResumeConsideration then restarts the analysis and returns to consideration. The candidates are
 * read from the shared kento_table under its lock.
 */
#include "app/consideration_controller.h"

#include "analysis/kento_frame.h"
#include "app/frame_bars.h"
#include "app/view_host.h"
#include "display/ban_input.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "game/kento_table.h"
#include "game/think_controller.h"
#include "platform/debug_log.h"
#include "platform/gui/gui_services.h"
#include "play/game_loop.h"

#include <QString>

void ConsiderationController::OnKento() {
    if (!v.think || v.modes.Mode() != ViewMode::idle) return;
    // The pointer may be null; where there is a flag, entering the mode marks the record as one to
    // ask about before it is dropped.
    if (bool* ask = v.ask_to_save()) *ask = true;
    v.modes.SetMode(ViewMode::consideration);
    v.painter.SetMode(ViewMode::consideration);
    v.game().kokose = KokoseState::idle;
    v.clear_drag();
    v.painter.SetPlayerKinds(GameSetup::kHuman, GameSetup::kHuman);
    v.think->Reset(GameSetup::kKeepPosition, true);
    // The settings are read, changed and written back, so that only the teaching flag differs.
    GameSetup players;
    v.think->GetPlayers(players);
    players.teaching = false;
    v.think->SetPlayers(players);
    v.think->ClearPositionTable();
    // Kept across ResetToCurrentPly, so the moves after the shown position can still be reached.
    // With 80 moves and ply 30 shown, last_ply is 80 again afterwards.
    const int last_ply = v.painter.LastPly();
    v.painter.ResetToCurrentPly();
    v.painter.Position().last_ply = last_ply;
    v.painter.Redraw();
    v.widget.update();
    repaint_now(v.handle);
    if (v.side.kento_frame) {
        v.side.kento_frame->ClearCandidates();
        v.side.kento_frame->show();
    }
    ClearDebugLog();

    // The whole set is enabled first and the exceptions are disabled after it; the other way round
    // they would be enabled again. The toolbar below follows the same order.
    v.enable_menu_set(true);
    if (v.window) {
        for (int id : {40038, 40032, 40036, 40058, 40059, 40060, 40061, 40040, 40106, 40105, 40114, 40116, 40117, 40110})
            v.bars->EnableCommand(id, false);
        v.bars->EnableCommand(40037, true);
    }
    v.set_toolbar_indeterminate(true);
    if (v.window) {
        for (int id : {40037, 40086, 40089, 40091, 40093}) v.bars->SetButtonIndeterminate(id, false);
        for (int id : {40036, 40038, 40040, 40039}) v.bars->SetButtonIndeterminate(id, true);
        // A record named "a.kif" gives "a.kif * - 疾風16".
        const std::string title =
            v.kifu_file_name.empty() ? "新規棋譜 - 疾風16" : v.kifu_file_name + " * - 疾風16";
        v.window->setWindowTitle(QString::fromUtf8(title.c_str()));
    }
    v.update_turn_pane();
    v.set_status_text("検討中です （いつでも手を指したり、これまでの局面に移動したりできます）");
    v.game().tick_stamp = 0;
    RestartConsideration();
    set_timer(v.handle, TIMER_GAME_CLOCK, 100);
}

// The table is told of the restart even when the position fails the check, with false, and no
// analysis is then started.
void ConsiderationController::RestartConsideration() {
    const bool can_analyse = CheckPosition(v.painter.Position(), false);
    kento_table::instance().request_restart(can_analyse);
    if (can_analyse) v.think->StartAnalysis();
}

void ConsiderationController::OnKentoListClick(int row) {
    if (!v.think || v.modes.Mode() != ViewMode::consideration) return;
    // Stopped so that no clock tick comes in while the player kind and the mode are being changed.
    kill_timer(v.handle, TIMER_GAME_CLOCK);
    const int mover_index = side_index(v.painter.Side());
    // The move-made handler treats the coming move as an engine move.
    v.painter.Position().player_kinds[mover_index] = GameSetup::kComputer;
    v.modes.SetMode(ViewMode::consideration_paused);
    // 0 stands for no move: a row below 0 or past line_count, as when the list has shrunk since
    // the click, leaves it so.
    move_word move = 0;
    {
        // The lock covers only the copying of the move and is released before anything is played.
        kento_table& table = kento_table::instance();
        std::lock_guard lock(table.lock);
        if (row >= 0 && row < table.record.line_count) move = table.record.lines[row].move;
    }
    kifu_node* node = v.think->current_node();
    kifu_node* child = move != 0 && node ? node->find_child(move) : nullptr;
    if (move == 0 || child != nullptr) {
        // No engine move: the side stays the user's.
        v.painter.Position().player_kinds[mover_index] = GameSetup::kHuman;
        v.modes.SetMode(ViewMode::consideration);
        if (child != nullptr) {
            // From ply 12 the move leads to ply 13. If the child is not the node's present
            // continuation, it is first spliced into the line from ply 13 and the record window
            // refilled from there, so that goto_ply lands on the chosen move.
            const int next = v.painter.Ply() + 1;
            if (node->next() != child) {
                v.painter.SpliceLine(next, child);
                if (v.side.kifu_frame) v.side.kifu_frame->RefillFrom(next);
            }
            v.goto_ply(next, 3);
        }
        // The timer was stopped above, so its tick is run directly.
        if (v.think)
            v.game().OnTimer(TIMER_GAME_CLOCK);
        return;
    }
    // The move is new to the record, so the moves listed after the shown ply no longer follow from
    // it.
    if (v.side.kifu_frame) v.side.kifu_frame->TruncateAfter(v.painter.Ply());
    ConsiderationMove(move);
}

// PlayUserMove returns false when no analysis took the move.
void ConsiderationController::ConsiderationMove(move_word move) {
    if (v.game().PlayUserMove(move)) return;
    // Nothing was analysing (the position cannot be analysed): the move is made here and handled like any
    // other, which returns the view to consideration.
    v.think->ApplyMove({move});
    v.game().OnMoveMade(0);
}

// Gives the side that moved back to the user, undoing the kComputer set by a list click. The old
// analysis is stopped and its candidates cleared before the new one starts, so they are not shown
// for the new position.
void ConsiderationController::ResumeConsideration(int mover) {
    v.painter.Position().player_kinds[side_index(mover)] = GameSetup::kHuman;
    v.think->StopAnalysis();
    if (v.side.kento_frame) v.side.kento_frame->ClearCandidates();
    RestartConsideration();
    set_timer(v.handle, TIMER_GAME_CLOCK, 100);
    v.modes.SetMode(ViewMode::consideration);
}

// Leaves the mode and the clock timer as they are; v.think must exist.
void ConsiderationController::HideConsideration() {
    v.think->StopAnalysis();
    if (v.side.kento_frame) v.side.kento_frame->hide();
}
