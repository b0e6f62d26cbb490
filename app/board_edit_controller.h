#pragma once
// Board editing (view mode board_edit): the commands that start it from a layout or the shown position, the
// exchange of the sides, and its end, which makes the edited position the start of a new record. The view is
// its host: the painter that holds the edited pieces, the menus, the record window.
#include <functional>

struct view_host;

class BoardEditController {
public:
    explicit BoardEditController(view_host& view) : v(view) {}

    // Layout code 0..12 (0..9 handicaps, 10 the shown position, 11 mate problem, 12 all in the box): in idle
    // only, after the save question, board editing with its menus, the record window hidden and, but for 10,
    // the controller reset to the layout.
    void StartBoardEdit(int code);
    // 40064..40073, 40080, 40227: idle then StartBoardEdit, from idle and board editing only; 40063:
    // StartBoardEdit(10).
    void OnBoardEditCommand(int id);
    // 40082: the pieces change sides and squares, first player to move.
    void OnSwapSides();
    // 40015: the side to move, the position's check and the edited position as the start of a new record.
    void OnBoardEditEnd();
    // Tests: answers the side-to-move question (0, -1, or BOARD_EDIT_ASK for cancel) in place of the dialog.
    static void SetSideQuestionForTest(std::function<int(bool handicap_labels)> question);

private:
    view_host& v;
};
