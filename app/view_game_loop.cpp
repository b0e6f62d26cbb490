// CHayaView: the game loop's window side. The view hands the loop its messages and commands and gives it, through
// view_game_host, the menus, panes, sounds, graphs and the shown position. Until the board painter is attached
// the shown position is kept here: the ply and side of the record's line as the loop has shown it.
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "analysis/graph_frame.h"
#include "app/debug_dialog.h"
#include "core/shogiban.h"
#include "game/user_ini.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "play/normal_game.h"
#include "res/command_table.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <thread>

class view_game_host final : public game_loop_host {
public:
    explicit view_game_host(CHayaView& view) : v(view) {}

    game_loop_options Options() override { return GameLoopOptions(v.Settings(), GetProgramFolder(), false); }

    game_mode_flags ModeFlags() override {
        const ViewModeFlags& f = v.m_flags;
        game_mode_flags g;
        g.rated = f.rated.active;
        g.next_move_battle = f.next_move_battle.active;
        g.master_dojo_next_move = f.master_dojo_next.active;
        g.master_dojo_mate = f.master_dojo_mate.active;
        g.dojo = f.dojo.active;
        g.dojo_problem = f.dojo.problem;
        g.dojo_problem_kind = f.dojo.problem_kind;
        g.dojo_handicap = f.dojo.handicap;
        g.rokudan = f.rokudan.active;
        g.hundred_levels = f.hundred_levels.active;
        g.opening_quiz = f.opening_quiz.active;
        g.story = f.story.active;
        g.mate_battle = f.mate_battle.active;
        g.mate_rating = f.mate_rating.active;
        g.next_move_machine = f.next_move_machine.active;
        g.resignation_challenge = f.resign_challenge.active;
        g.character_game = f.character_game.active;
        return g;
    }
    void ClearModeFlags() override {
        v.m_flags.ClearFlags();
        v.SyncThinkViewState();
    }

    int Mode() override { return v.Mode(); }
    void SetMode(int mode) override { v.SetMode(mode); }
    void SetAskToSave(bool on) override {
        if (CHayaApp* app = CHayaApp::Instance())
            app->ask_to_save = on;
    }
    void EnableCommand(int id, bool on) override {
        if (v.m_frame)
            v.m_frame->EnableCommand(id, on);
    }
    void SetButtonIndeterminate(int id, bool on) override {
        if (v.m_frame)
            v.m_frame->SetButtonIndeterminate(id, on);
    }
    void EnableMenuSet(bool enabled) override { v.EnableMenuSet(enabled); }
    void SetToolbarIndeterminate(bool on) override { v.SetToolbarIndeterminate(on); }
    void CheckCommand(int id, bool on) override {
        if (v.m_frame)
            v.m_frame->CheckCommand(id, on);
    }
    void UpdateTurnPane() override { v.UpdateTurnPane(); }
    void SetStatusText(const std::string& text) override { v.SetStatusText(text); }
    void SetTitleForGame(bool from_current) override {
        if (!v.m_frame)
            return;
        const std::string title = from_current && !v.m_kifu_file_name.empty() ? v.m_kifu_file_name + " * - 疾風16"
                                                                               : "新規棋譜 - 疾風16";
        v.m_frame->setWindowTitle(QString::fromStdString(title));
    }
    void PaintPump() override { repaint_now(v.handle()); }
    void PlaySound(const std::string& path, int mode) override { v.Sound().Play(path, mode); }
    void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::int64_t TickCount() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void BeginWaitCursor() override { m_wait = std::make_unique<wait_cursor>(); }
    void EndWaitCursor() override { m_wait.reset(); }

    // The shown position, kept by the loop's own steps until the board painter shows it.
    int PainterSide() override { return m_side; }
    int PainterPly() override { return m_ply; }
    int PainterLastPly() override {
        int moves = 0;
        for (const kifu_node* node = v.m_think->record().root().next(); node; node = node->next())
            moves += node->kind == node_move;
        return moves;
    }
    int PainterPlayerKind(int index) override { return m_kinds[index]; }
    void SetPainterPlayerKind(int index, int kind) override { m_kinds[index] = kind; }
    void SetPainterPlayers(const std::array<std::string, 2>&, const std::array<int, 2>& kinds) override {
        m_kinds = kinds;
    }
    bool Flipped() override { return v.Flipped(); }
    void FlipBoard() override { v.OnFlipBoard(cmd::view_flip); }
    void ShowMove(move_word, int mover, bool) override {
        m_side = ~mover;
        ++m_ply;
        v.update();
    }
    bool CheckPosition() override {
        const shogiban& board = v.m_think->board();
        return board.king_square(FIRST) != 0 && board.king_square(SECOND) != 0;
    }
    void GotoPly(int ply) override {
        ply = std::clamp(ply, 0, PainterLastPly());
        kifu_node* node = &v.m_think->record().root();
        for (int i = 0; i < ply; ++i)
            node = node->next();
        if (!v.m_think->GotoNode(node))
            return;
        m_ply = ply;
        m_side = v.m_think->board().side();
    }
    void ResetToCurrentPly() override {
        m_ply = std::max(0, v.m_think->record().ply_of(v.m_think->current_node()));
        m_side = v.m_think->board().side();
    }
    void Redraw() override { v.update(); }
    void ClearDrag() override { v.m_dragging = false; }

    void UpdateGraph(bool analysis) override { v.UpdateGraph(analysis); }
    void HideGraphs() override {
        v.DismissEvalGraph();
        v.DismissAnalysisGraph();
    }
    void ClearThinkingLog() override { ClearDebugLog(); }
    void ShowEvalGraph(const std::vector<GraphRow>& rows, int side) override {
        if (!v.EvalGraph())
            return;
        v.EvalGraph()->SetRows(rows);
        v.EvalGraph()->SetSide(side);
        v.ShowEvalGraph();
    }
    void HideEvalGraph() override { v.DismissEvalGraph(); }
    std::array<std::string, 2> StyleTexts() override { return StoredStyleTexts(UserIniPath()); }
    // Every character speaks with the read-aloud voice until the characters' own voices come.
    std::string CharacterVoiceFolder(const std::string&) override {
        return std::string(SoundSettings::VoiceFolder(v.Settings().sound.voice));
    }
    void RunNormalGameFromShownPosition() override { v.OnNormalGame(40035); }
    void PrepareClose() override {
        if (CDebugDialog* dialog = GetDebugWindow())
            dialog->hide();
        v.DismissEvalGraph();
        v.DismissAnalysisGraph();
    }

private:
    CHayaView& v;
    int m_side = FIRST;
    int m_ply = 0;
    std::array<int, 2> m_kinds{1, 0};
    std::unique_ptr<wait_cursor> m_wait;
};

GameLoop& CHayaView::Game() {
    if (!m_game) {
        m_game_host = std::make_unique<view_game_host>(*this);
        m_game = std::make_unique<GameLoop>(*m_game_host, *m_think, handle());
    }
    return *m_game;
}

void CHayaView::OnNormalGame(int id) {
    if (!m_think)
        return;
    const int from_current = id == 40034 ? 0 : id == 40035 ? 1 : -1;
    RunNormalGameCommand(Game(), m_play, UserIniPath(), m_mode, from_current, this);
}

void CHayaView::OnMoveMade(wparam_t, lparam_t lparam) {
    if (m_think)
        Game().OnMoveMade(static_cast<int>(lparam));
}

void CHayaView::OnThinkDone(wparam_t, lparam_t) {
    if (m_think)
        Game().OnThinkDone();
}
