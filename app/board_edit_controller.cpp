#include "app/board_edit_controller.h"

#include "app/haya_view.h"

#include "app/main_frame.h"
#include "display/board_edit.h"
#include "display/ban_input.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/think_controller.h"
#include "play/decide_teban_dialog.h"
#include "platform/gui/message_box.h"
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
    if (code == 10) {
        StartBoardEdit(code);
        return;
    }
    // A layout restarts editing; outside idle and editing a game, replay or analysis may own the record and
    // the engine, so the layouts (全て駒箱 too, which is never greyed) do nothing there.
    const ViewMode before = v.Mode();
    if (before != ViewMode::idle && before != ViewMode::board_edit) return;
    v.SetMode(ViewMode::idle);
    StartBoardEdit(code);
    // The save question was cancelled: editing goes on as it was.
    if (v.Mode() == ViewMode::idle && before == ViewMode::board_edit) v.SetMode(ViewMode::board_edit);
}

void BoardEditController::StartBoardEdit(int code) {
    if (v.Mode() != ViewMode::idle || !v.Controller() || code < 0 || code > 12) return;
    if (v.Controller()->busy()) return;
    if (!v.AskBeforeDiscard(kifu_text_ask_save)) return;
    v.EnableMenuSet(false);
    if (v.Frame()) {
        for (int id : BoardEditOnlyCommands()) v.Frame()->EnableCommand(id, true);
        for (int id : BoardEditGreyedCommands()) v.Frame()->EnableCommand(id, false);
        for (int id : BoardEditGameCommands()) v.Frame()->EnableCommand(id, false);
    }
    v.SetToolbarIndeterminate(true);
    ToolBarSetIndeterminate(40040, true);
    ToolBarSetIndeterminate(40039, true);
    if (v.Frame()) {
        v.Frame()->SetPaneText(turn_pane_id, "");
        v.Frame()->setWindowTitle(QString::fromUtf8(edit_title));
    }
    v.SetMode(ViewMode::board_edit);
    v.Painter().SetMode(ViewMode::board_edit);
    if (v.Frame()) {
        v.DismissEvalGraph();
        v.DismissAnalysisGraph();
    }
    if (code != 10) {
        v.Controller()->Reset(code, true);
        v.Painter().GotoPly(0);
    }
    if (v.PainterReady()) v.Painter().Redraw();
    // Paint now; other pending events keep their turn (dropping them could lose a posted result).
    v.repaint();
    if (v.KifuFrame()) {
        v.KifuFrame()->TruncateAfter(0);
        if (v.Frame() && v.Frame()->IsCommandChecked(cmd::view_kifu_window)) v.OnCommand(cmd::view_kifu_window);
    }
}

void BoardEditController::OnSwapSides() {
    if (v.Mode() != ViewMode::board_edit) return;
    v.Painter().SwapSides();
    if (v.PainterReady()) v.Painter().Redraw();
    v.update();
}

void BoardEditController::OnBoardEditEnd() {
    if (v.Mode() != ViewMode::board_edit || !v.Controller()) return;
    piece_list pieces;
    v.Painter().GetPieces(pieces);
    int side = BoardEditSideToMove(v.Painter().HasKing(0), v.Painter().HasKing(-1));
    if (side == BOARD_EDIT_ASK) {
        side = ask_side_to_move(&v, v.Painter().AnyPieceInBox());
        if (side == BOARD_EDIT_ASK) return;
    }
    v.Painter().SetPosition(side, pieces);
    if (!CheckPosition(v.Painter().Position(), true)) {
        message_box(edit_text_invalid, edit_caption_invalid, MB_OK | MB_ICONWARNING, v.handle());
        return;
    }
    if (!BeginsWithKings(pieces)) {
        message_box(edit_text_internal, edit_caption_internal, MB_OK | MB_ICONWARNING, v.handle());
        return;
    }
    NormaliseKings(pieces);
    if (!v.Controller()->StartFromPosition(pieces, side)) {
        message_box(edit_text_internal, edit_caption_internal, MB_OK | MB_ICONWARNING, v.handle());
        return;
    }
    v.Painter().GotoPly(0);
    v.Painter().ResetToCurrentPly();

    v.EnableMenuSet(true);
    if (v.Frame()) {
        for (int id : BoardEditOnlyCommands()) v.Frame()->EnableCommand(id, false);
        for (int id : BoardEditGreyedCommands()) v.Frame()->EnableCommand(id, true);
    }
    v.SetToolbarIndeterminate(false);
    for (int id : {40036, 40037, 40038, 40090}) ToolBarSetIndeterminate(id, true);
    ToolBarSetIndeterminate(40040, false);
    ToolBarSetIndeterminate(40039, false);
    v.UpdateTurnPane();
    if (v.Frame() && !v.Frame()->IsCommandChecked(cmd::view_kifu_window)) v.OnCommand(cmd::view_kifu_window);

    v.SetMode(ViewMode::idle);
    v.Painter().SetMode(ViewMode::idle);
    if (v.PainterReady()) v.Painter().Redraw();
    v.update();
}
