// CHayaView: board editing (view mode 4): the commands that start it from a layout or the shown position, the
// exchange of the sides, and its end, which makes the edited position the start of a new record.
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

void CHayaView::SetSideQuestionForTest(std::function<int(bool handicap_labels)> question) {
    g_side_question_for_test = std::move(question);
}

void CHayaView::OnBoardEditCommand(int id) {
    const int code = BoardEditLayoutCode(id);
    if (code < 0) return;
    if (code == 10) {
        StartBoardEdit(code);
        return;
    }
    // A layout restarts editing; outside idle and editing a game, replay or analysis may own the record and
    // the engine, so the layouts (全て駒箱 too, which is never greyed) do nothing there.
    const ViewMode before = m_mode;
    if (before != ViewMode::idle && before != ViewMode::board_edit) return;
    SetMode(ViewMode::idle);
    StartBoardEdit(code);
    // The save question was cancelled: editing goes on as it was.
    if (m_mode == ViewMode::idle && before == ViewMode::board_edit) SetMode(ViewMode::board_edit);
}

void CHayaView::StartBoardEdit(int code) {
    if (m_mode != ViewMode::idle || !m_think || code < 0 || code > 12) return;
    if (m_think->busy()) return;
    if (!AskBeforeDiscard(kifu_text_ask_save)) return;
    EnableMenuSet(false);
    if (m_frame) {
        for (int id : BoardEditOnlyCommands()) m_frame->EnableCommand(id, true);
        for (int id : BoardEditGreyedCommands()) m_frame->EnableCommand(id, false);
        for (int id : BoardEditGameCommands()) m_frame->EnableCommand(id, false);
    }
    SetToolbarIndeterminate(true);
    ToolBarSetIndeterminate(40040, true);
    ToolBarSetIndeterminate(40039, true);
    if (m_frame) {
        m_frame->SetPaneText(turn_pane_id, "");
        m_frame->setWindowTitle(QString::fromUtf8(edit_title));
    }
    SetMode(ViewMode::board_edit);
    m_painter.SetMode(ViewMode::board_edit);
    if (m_frame) {
        DismissEvalGraph();
        DismissAnalysisGraph();
    }
    if (code != 10) {
        m_think->Reset(code, true);
        m_painter.GotoPly(0);
    }
    if (m_painter_ready) m_painter.Redraw();
    // Paint now; other pending events keep their turn (dropping them could lose a posted result).
    repaint();
    if (m_kifu_frame) {
        m_kifu_frame->TruncateAfter(0);
        if (m_frame && m_frame->IsCommandChecked(cmd::view_kifu_window)) OnCommand(cmd::view_kifu_window);
    }
}

void CHayaView::OnSwapSides(int) {
    if (m_mode != ViewMode::board_edit) return;
    m_painter.SwapSides();
    if (m_painter_ready) m_painter.Redraw();
    update();
}

void CHayaView::OnBoardEditEnd(int) {
    if (m_mode != ViewMode::board_edit || !m_think) return;
    piece_list pieces;
    m_painter.GetPieces(pieces);
    int side = BoardEditSideToMove(m_painter.HasKing(0), m_painter.HasKing(-1));
    if (side == BOARD_EDIT_ASK) {
        side = ask_side_to_move(this, m_painter.AnyPieceInBox());
        if (side == BOARD_EDIT_ASK) return;
    }
    m_painter.SetPosition(side, pieces);
    if (!CheckPosition(m_painter.Position(), true)) {
        message_box(edit_text_invalid, edit_caption_invalid, MB_OK | MB_ICONWARNING, handle());
        return;
    }
    if (!BeginsWithKings(pieces)) {
        message_box(edit_text_internal, edit_caption_internal, MB_OK | MB_ICONWARNING, handle());
        return;
    }
    NormaliseKings(pieces);
    if (!m_think->StartFromPosition(pieces, side)) {
        message_box(edit_text_internal, edit_caption_internal, MB_OK | MB_ICONWARNING, handle());
        return;
    }
    m_painter.GotoPly(0);
    m_painter.ResetToCurrentPly();

    EnableMenuSet(true);
    if (m_frame) {
        for (int id : BoardEditOnlyCommands()) m_frame->EnableCommand(id, false);
        for (int id : BoardEditGreyedCommands()) m_frame->EnableCommand(id, true);
    }
    SetToolbarIndeterminate(false);
    for (int id : {40036, 40037, 40038, 40090}) ToolBarSetIndeterminate(id, true);
    ToolBarSetIndeterminate(40040, false);
    ToolBarSetIndeterminate(40039, false);
    UpdateTurnPane();
    if (m_frame && !m_frame->IsCommandChecked(cmd::view_kifu_window)) OnCommand(cmd::view_kifu_window);

    SetMode(ViewMode::idle);
    m_painter.SetMode(ViewMode::idle);
    if (m_painter_ready) m_painter.Redraw();
    update();
}
