#pragma once
// Consideration mode (検討モード): both sides are the user's; the engine analyses the shown position in the
// background and the consideration window lists its candidates. Every change of the shown position restarts
// the analysis. The view is its host: the painter, the game loop that makes the moves, the window.
#include "core/types.h"

struct view_host;

class ConsiderationController {
public:
    explicit ConsiderationController(view_host& view) : v(view) {}

    // 40097: from idle, both sides the user's and the engine's candidates for the shown position in the
    // consideration window.
    void OnKento();
    // UM_KENTO_LIST_CLICK: the candidate of the row is played (an existing continuation is followed).
    void OnKentoListClick(int row);
    // The move-made handler in consideration_paused: the analysis restarts on the new position.
    void ResumeConsideration(int mover);
    // 中断 in consideration: the analysis stops and the window hides.
    void HideConsideration();
    // A consideration move from the board or the list; made even when no analysis runs.
    void ConsiderationMove(move_word move);

private:
    // The analysis for the shown position: requested, and started when the position can be analysed.
    void RestartConsideration();

    view_host& v;
};
