/*
 * Takes the view into board editing and out again. Starting needs an idle view and a free engine,
 * asks about the unsaved record, then switches menus, buttons and mode, and resets the engine to
 * the layout unless the shown position is to be edited. While editing, the pieces live in the
 * painter; OnBoardEditEnd reads them back, settles the side to move, checks the position and hands
 * it to the think controller. Every refusal there returns before the menus and the mode change, so
 * editing goes on.
 */
#include "app/board_edit_controller.h"

#include "app/frame_bars.h"
#include "app/view_host.h"
#include "display/ban_input.h"
#include "display/ban_painter.h"
#include "display/board_edit.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/think_controller.h"
#include "platform/gui/message_box.h"
#include "play/decide_teban_dialog.h"
#include "play/game_loop.h"
#include "res/command_table.h"

namespace {

constexpr const char* edit_text_invalid = "盤面が不正です";
constexpr const char* edit_caption_invalid = "盤面編集エラー";
constexpr const char* edit_text_internal = "盤面編集内部エラーです\nバグ報告をお願いします";
constexpr const char* edit_caption_internal = "内部エラー";
constexpr const char* edit_title = "疾風16";

std::function<int(bool)> g_side_question_for_test;

// "手番": which side moves in the edited position (0 first, -1 second), BOARD_EDIT_ASK when cancelled. With
// pieces in the box the sides are named 下手/上手.
int ask_side_to_move(QWidget* parent, bool handicap_labels) {
    // A test's answer is passed on unchecked, so it has to be 0, -1 or BOARD_EDIT_ASK.
    if (g_side_question_for_test) return g_side_question_for_test(handicap_labels);
    CDecideTebanDialog dialog(handicap_labels, parent);
    if (dialog.exec() != QDialog::Accepted) return BOARD_EDIT_ASK;
    return dialog.Result();
}

} // namespace

void BoardEditController::SetSideQuestionForTest(std::function<int(bool handicap_labels)> question) {
    g_side_question_for_test = std::move(question);
}

void BoardEditController::OnBoardEditCommand(int id) {
    const int code = BoardEditLayoutCode(id);
    if (code < 0) return;
    // Editing the shown position leaves the mode alone, so StartBoardEdit turns it down while
    // editing is already on and the pieces stay as they are.
    if (code == 10) {
        StartBoardEdit(code);
        return;
    }
    // A layout restarts editing; outside idle and editing a game, replay or analysis may own the record and
    // the engine, so the layouts (全て駒箱 too, which is never greyed) do nothing there.
    const ViewMode before = v.modes.Mode();
    if (before != ViewMode::idle && before != ViewMode::board_edit) return;
    // StartBoardEdit accepts only idle, so a layout chosen during editing has to leave that mode
    // first; the painter's mode is not touched until the start has passed its checks.
    v.modes.SetMode(ViewMode::idle);
    StartBoardEdit(code);
    // The save question was cancelled: editing goes on as it was.
    if (v.modes.Mode() == ViewMode::idle && before == ViewMode::board_edit) v.modes.SetMode(ViewMode::board_edit);
}

void BoardEditController::StartBoardEdit(int code) {
    if (v.modes.Mode() != ViewMode::idle || !v.think || code < 0 || code > 12) return;
    if (v.think->busy()) return;
    if (!v.ask_before_discard(kifu_text_ask_save)) return;
    v.enable_menu_set(false);
    if (v.bars) {
        // The single commands are set after the whole menu set, so that their own state is the
        // last one given.
        for (int id : BoardEditOnlyCommands()) v.bars->EnableCommand(id, true);
        for (int id : BoardEditGreyedCommands()) v.bars->EnableCommand(id, false);
        for (int id : BoardEditGameCommands()) v.bars->EnableCommand(id, false);
    }
    v.set_toolbar_indeterminate(true);
    if (v.bars) {
        v.bars->SetButtonIndeterminate(40040, true);
        v.bars->SetButtonIndeterminate(40039, true);
    }
    if (v.window) {
        v.bars->SetPaneText(turn_pane_id, "");
        v.window->setWindowTitle(QString::fromUtf8(edit_title));
    }
    v.modes.SetMode(ViewMode::board_edit);
    v.painter.SetMode(ViewMode::board_edit);
    if (v.window) {
        v.side.DismissEvalGraph();
        v.side.DismissAnalysisGraph();
    }
    // Code 10 keeps the position on the board; the others, such as 0 or 12, load theirs and go to
    // ply 0 so that the painter shows it.
    if (code != 10) {
        v.think->Reset(code, true);
        v.painter.GotoPly(0);
    }
    if (v.painter_ready) v.painter.Redraw();
    // Paint now; other pending events keep their turn (dropping them could lose a posted result).
    v.widget.repaint();
    if (v.side.kifu_frame) {
        v.side.kifu_frame->TruncateAfter(0);
        // The command toggles the window, so it is sent only when the window is shown; sending it
        // regardless would open a hidden one.
        if (v.bars && v.bars->IsCommandChecked(cmd::view_kifu_window)) v.command(cmd::view_kifu_window);
    }
}

void BoardEditController::OnSwapSides() {
    if (v.modes.Mode() != ViewMode::board_edit) return;
    v.painter.SwapSides();
    if (v.painter_ready) v.painter.Redraw();
    v.widget.update();
}

void BoardEditController::OnBoardEditEnd() {
    if (v.modes.Mode() != ViewMode::board_edit || !v.think) return;
    piece_list pieces;
    v.painter.GetPieces(pieces);
    // BOARD_EDIT_ASK means the kings present do not settle who moves, and only then is the user
    // asked.
    int side = BoardEditSideToMove(v.painter.HasKing(0), v.painter.HasKing(-1));
    if (side == BOARD_EDIT_ASK) {
        side = ask_side_to_move(&v.widget, v.painter.AnyPieceInBox());
        if (side == BOARD_EDIT_ASK) return;
    }
    // The position is set in the painter first because CheckPosition reads it from there.
    v.painter.SetPosition(side, pieces);
    if (!CheckPosition(v.painter.Position(), true)) {
        message_box(edit_text_invalid, edit_caption_invalid, MB_OK | MB_ICONWARNING, v.handle);
        return;
    }
    if (!BeginsWithKings(pieces)) {
        message_box(edit_text_internal, edit_caption_internal, MB_OK | MB_ICONWARNING, v.handle);
        return;
    }
    NormaliseKings(pieces);
    if (!v.think->StartFromPosition(pieces, side)) {
        message_box(edit_text_internal, edit_caption_internal, MB_OK | MB_ICONWARNING, v.handle);
        return;
    }
    v.painter.GotoPly(0);
    v.painter.ResetToCurrentPly();

    v.enable_menu_set(true);
    if (v.bars) {
        for (int id : BoardEditOnlyCommands()) v.bars->EnableCommand(id, false);
        for (int id : BoardEditGreyedCommands()) v.bars->EnableCommand(id, true);
    }
    v.set_toolbar_indeterminate(false);
    if (v.bars)
        for (int id : {40036, 40037, 40038, 40090}) v.bars->SetButtonIndeterminate(id, true);
    if (v.bars) {
        v.bars->SetButtonIndeterminate(40040, false);
        v.bars->SetButtonIndeterminate(40039, false);
    }
    v.update_turn_pane();
    // The same toggle, here sent only when the record window is hidden, so that it opens.
    if (v.window && !v.bars->IsCommandChecked(cmd::view_kifu_window)) v.command(cmd::view_kifu_window);

    v.modes.SetMode(ViewMode::idle);
    v.painter.SetMode(ViewMode::idle);
    if (v.painter_ready) v.painter.Redraw();
    v.widget.update();
}
