#include "app/view_state.h"

#include "platform/folders.h"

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

void ViewModes::SetMode(ViewMode mode) {
    m_mode = mode;
    SyncThinkViewState();
}

void ViewModes::SyncThinkViewState() {
    // The ponder thread reads the state during the human's turn, when the board input changes the view mode:
    // the book name (the one field it copies) is replaced only when it changes, so its text is never freed
    // under the reader.
    ThinkViewState state = MakeThinkViewState(m_mode, m_flags, branching && branching(), GetUserFolder() + "user.hjs");
    if (state.user_book != m_think_state.user_book)
        m_think_state.user_book = std::move(state.user_book);
    m_think_state.view_mode = state.view_mode;
    m_think_state.dojo = state.dojo;
    m_think_state.dojo_opponent = state.dojo_opponent;
    m_think_state.rated = state.rated;
    m_think_state.next_move_battle = state.next_move_battle;
    m_think_state.master_dojo_mate = state.master_dojo_mate;
    m_think_state.branching = state.branching;
}
