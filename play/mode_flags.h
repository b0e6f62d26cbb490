#pragma once
// The board view's mode flags: which game mode runs beside the view mode (rated games, the dojos, story, mate
// problems, character games ...) and the state each keeps between its games. Qt-free.
#include "core/types.h"
#include "game/play_style.h"

#include <string>
#include <vector>

// The flags of the modes beside the view mode, with the little state each mode keeps between its games: set by
// the command that starts a mode, all cleared at the game's end. The view owns them; the game loop reads them.
struct ViewModeFlags {
    struct rated_state {
        bool active = false; // rated games and the next-move battle
    } rated;
    struct next_move_battle_state {
        bool active = false;
    } next_move_battle;
    struct master_dojo_next_state {
        bool active = false;
        int problem[2] = {-1, -1};
        move_word answer = 0;
        std::string texts[2];
    } master_dojo_next;
    struct master_dojo_mate_state {
        bool active = false;
        int problem = -1;
    } master_dojo_mate;
    struct dojo_state {
        bool active = false; // seven-game challenge, opening dojo, mate-problem dojo
        int opponent = 0;
        int handicap = 0;
        int game = 0;
        int user_side = 0;   // the user's side word
        std::string problem_name;
        int problem = -1;    // -1 for the challenge
        int problem_kind = 0;
        int level = 0;       // the opening dojo's level index
    } dojo;
    struct rokudan_state {
        bool active = false;
        int problem = -1;
    } rokudan;
    struct hundred_levels_state {
        bool active = false;
        int level = -1;
        int problem = -1;
        int user_side = 0;   // the human's side word
    } hundred_levels;
    struct opening_quiz_state {
        bool active = false;
        std::vector<move_word> expected;
        std::string texts[2];
    } opening_quiz;
    struct story_state {
        bool active = false;
    } story;
    struct mate_battle_state {
        bool active = false;
        int ply_limit = -1;
        bool book = false;   // the problem is a problem book's: its result goes to the book
    } mate_battle;
    std::string problem_book[2]; // the chosen problem book's name pair
    struct mate_rating_state {
        bool active = false;
        double value = -1.0;
    } mate_rating;
    struct next_move_machine_state {
        bool active = false;
        move_word answer = 0;
        move_word played = 0;
    } next_move_machine;
    struct resign_challenge_state {
        bool active = false;
        int game = -1;
        int winner_side = 0;  // side word of the viewed game's winner, the side the user takes
        int numbers[2] = {0, 1};
        std::string texts[2];
    } resign_challenge;
    struct character_game_state {
        bool active = false;
        bool continue_game = false;  // the next start goes on from the shown position with the style kept
        PlayStyle style;             // the character's style on its side (side word in style.side)
        std::string saved_book;      // the view's book before the game, opened again at its end
    } character_game;

    // The game end: every mode flag down (the modes' numbers stay for the next run of their command).
    void ClearFlags();

    // A mode whose rules bar the hint, 待った and ココセ.
    bool restricts_help() const {
        return rated.active || next_move_battle.active || dojo.active || story.active || mate_battle.active ||
               rokudan.active || hundred_levels.active || mate_rating.active || next_move_machine.active ||
               resign_challenge.active || master_dojo_mate.active;
    }
    // A mode that may not be suspended (and whose moves may not be taken back).
    bool forbids_suspend() const {
        return rated.active || dojo.active || story.active || mate_battle.active || mate_rating.active ||
               rokudan.active || hundred_levels.active || resign_challenge.active || master_dojo_mate.active ||
               master_dojo_next.active;
    }
};
