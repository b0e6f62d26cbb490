#include "play/mode_flags.h"

void ViewModeFlags::ClearFlags() {
    for (bool* flag : {&rated.active, &next_move_battle.active, &master_dojo_next.active, &master_dojo_mate.active,
                       &dojo.active, &rokudan.active, &hundred_levels.active, &opening_quiz.active, &story.active,
                       &mate_battle.active, &mate_rating.active, &next_move_machine.active,
                       &resign_challenge.active, &character_game.active})
        *flag = false;
}
