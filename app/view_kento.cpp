// CHayaView: consideration mode. Both sides are the user's; the engine analyses the shown position in the
// background and the consideration window lists its candidates. Every change of the shown position restarts
// the analysis.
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

namespace {


} // namespace

// Enters the mode from idle only. The position, players and windows are prepared first; the
// analysis and then the clock timer start last, when everything they work on is in place.
void CHayaView::OnKento(int) {
    if (!m_think || m_mode != ViewMode::idle) return;
    if (CHayaApp* app = CHayaApp::Instance()) app->ask_to_save = true;
    SetMode(ViewMode::consideration);
    m_painter.SetMode(ViewMode::consideration);
    Game().kokose = KokoseState::idle;
    m_dragging = false;
    m_painter.SetPlayerKinds(GameSetup::kHuman, GameSetup::kHuman);
    m_think->Reset(GameSetup::kKeepPosition, true);
    // The players are read back, changed in one field and stored, so the rest of their setup
    // survives.
    GameSetup players;
    m_think->GetPlayers(players);
    players.teaching = false;
    m_think->SetPlayers(players);
    m_think->ClearPositionTable();
    // Taken before ResetToCurrentPly and put back after it, so the line keeps its length: a record
    // of 80 plies shown at ply 30 still ends at 80.
    const int last_ply = m_painter.LastPly();
    m_painter.ResetToCurrentPly();
    m_painter.Position().last_ply = last_ply;
    m_painter.Redraw();
    update();
    repaint_now(handle());
    if (m_kento_frame) {
        m_kento_frame->ClearCandidates();
        m_kento_frame->show();
    }
    ClearDebugLog();

    // The general switch comes first; the single commands set below are exceptions to it and would
    // be lost the other way round. The toolbar further down follows the same order.
    EnableMenuSet(true);
    if (m_frame) {
        for (int id : {40038, 40032, 40036, 40058, 40059, 40060, 40061, 40040, 40106, 40105, 40114, 40116, 40117, 40110})
            m_frame->EnableCommand(id, false);
        m_frame->EnableCommand(40037, true);
    }
    SetToolbarIndeterminate(true);
    if (m_frame) {
        for (int id : {40037, 40086, 40089, 40091, 40093}) m_frame->SetButtonIndeterminate(id, false);
        for (int id : {40036, 40038, 40040, 40039}) m_frame->SetButtonIndeterminate(id, true);
        const std::string title =
            m_kifu_file_name.empty() ? "新規棋譜 - 疾風16" : m_kifu_file_name + " * - 疾風16";
        m_frame->setWindowTitle(QString::fromUtf8(title.c_str()));
    }
    UpdateTurnPane();
    SetStatusText("検討中です （いつでも手を指したり、これまでの局面に移動したりできます）");
    Game().tick_stamp = 0;
    RestartConsideration();
    set_timer(handle(), TIMER_GAME_CLOCK, 100);
}

// The table is told the answer in both cases, but the engine starts only on a position that passes
// the check. m_think must not be null.
void CHayaView::RestartConsideration() {
    const bool can_analyse = CheckPosition(m_painter.Position(), false);
    kento_table::instance().request_restart(can_analyse);
    if (can_analyse) m_think->StartAnalysis();
}

// Ends in one of three ways: no usable move returns to consideration, a move already in the record
// is stepped to, and a new move is played.
void CHayaView::OnKentoListClick(int row) {
    if (!m_think || m_mode != ViewMode::consideration) return;
    kill_timer(handle(), TIMER_GAME_CLOCK);
    const int mover_index = side_index(m_painter.Side());
    // The move-made handler treats the coming move as an engine move.
    m_painter.Position().player_kinds[mover_index] = GameSetup::kComputer;
    // While this mode holds, a further click is refused by the test at the top.
    SetMode(ViewMode::consideration_paused);
    move_word move = 0;
    {
        // The running analysis shares this table, so the row is checked and the move copied under
        // one lock. With 5 lines rows 0 to 4 are valid; row 5 leaves move at 0.
        kento_table& table = kento_table::instance();
        std::lock_guard lock(table.lock);
        if (row >= 0 && row < table.record.line_count) move = table.record.lines[row].move;
    }
    kifu_node* node = m_think->current_node();
    kifu_node* child = move != 0 && node ? node->find_child(move) : nullptr;
    if (move == 0 || child != nullptr) {
        // No engine move: the side stays the user's.
        m_painter.Position().player_kinds[mover_index] = GameSetup::kHuman;
        SetMode(ViewMode::consideration);
        if (child != nullptr) {
            const int next = m_painter.Ply() + 1;
            // The move is in the record but on another branch: from ply 30 the shown line is
            // replaced from ply 31 on, and the record window refilled from there, before the board
            // steps forward.
            if (node->next() != child) {
                m_painter.SpliceLine(next, child);
                if (m_kifu_frame) m_kifu_frame->RefillFrom(next);
            }
            OnGotoPly(next, 3);
        }
        // The timer was stopped at the top, so its handler is called directly, after the mode is
        // back.
        OnTimer(TIMER_GAME_CLOCK);
        return;
    }
    // A new move starts a new line, so the rows after the shown ply go first.
    if (m_kifu_frame) m_kifu_frame->TruncateAfter(m_painter.Ply());
    ConsiderationMove(move);
}

void CHayaView::ConsiderationMove(move_word move) {
    if (Game().PlayUserMove(move)) return;
    // Nothing was analysing (the position cannot be analysed): the move is made here and handled like any
    // other, which returns the view to consideration.
    m_think->ApplyMove({move});
    Game().OnMoveMade(0);
}

// Gives the mover's side back to the user after OnKentoListClick had marked it as the engine's.
// The old analysis is stopped before the list is cleared and the new one started.
void CHayaView::ResumeConsideration(int mover) {
    m_painter.Position().player_kinds[side_index(mover)] = GameSetup::kHuman;
    m_think->StopAnalysis();
    if (m_kento_frame) m_kento_frame->ClearCandidates();
    RestartConsideration();
    set_timer(handle(), TIMER_GAME_CLOCK, 100);
    SetMode(ViewMode::consideration);
}

// Stops the engine and hides the window; the view's mode and the clock timer are left as they are.
void CHayaView::HideConsideration() {
    m_think->StopAnalysis();
    if (m_kento_frame) m_kento_frame->hide();
}
