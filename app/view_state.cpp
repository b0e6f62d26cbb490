#include "app/view_state.h"

ThinkViewState MakeThinkViewState(ViewMode view_mode, const ViewModeFlags& flags, bool branching,
                                  const std::string& user_book) {
    ThinkViewState state;
    state.view_mode = view_mode;
    state.dojo = flags.dojo.active;
    state.dojo_opponent = flags.dojo.opponent;
    state.rated = flags.rated.active;
    state.next_move_battle = flags.next_move_battle.active;
    state.master_dojo_mate = flags.master_dojo_mate.active;
    state.branching = branching;
    state.user_book = user_book;
    state.character_game = flags.character_game.active;
    state.character_style = flags.character_game.style;
    return state;
}
