#pragma once
// make-mode-data's next-move data: the battle's problems, the opening quiz and the master dojo.
#include <string>
#include <vector>

#include "core/types.h"

class shogiban;

// The legal move of `board` whose USI text is `text`; 0 when none.
move_word find_usi_move(shogiban& board, const std::string& text);

// "tsugi-list OUT G0 .. G9": the gen-tsugi outputs of groups 0..9 with the best other move of each problem,
// one line "group, SFEN, answer, other move, V0, V1".
int make_tsugi_list(const std::string& out_path, const std::vector<std::string>& group_files);
// "joseki-list --budget N --margin M CANDIDATES": the opening quiz's candidates ("name, USI line, explanation",
// the line's last move the answer) whose answer the engine chooses at the budget with a lead of at least M over
// every other move, printed as they stand; the verdict of each goes to the error stream.
int make_joseki_list(const std::string& candidates, int budget, int margin);
// "joseki-deviations --budget N --margin M --others K CANDIDATES": problems beside the lessons' lines. Each
// candidate is "name, USI line, context, the line's next move"; the engine's K best other moves there (at a
// small budget) each give a question, kept when the engine's best reply at the budget leads every other reply
// by at least M: "name-move, the line with the other move and the reply, context and our commentary".
int make_joseki_deviations(const std::string& candidates, int budget, int margin, int alternatives);
// "meijin-lists --seed N LISTS": the master dojo's lists from the engine's games against itself: 108 mate
// problems and 22 games with their marked next-move problems.
int make_meijin_lists(unsigned seed, const std::string& lists_folder);
// "meijin-game --seed N --term T OUT": one more term's game appended to a game list.
int make_meijin_game(unsigned seed, int term, const std::string& out_path);
// The master dojo's games from finished engine games ("key TAB engines TAB USI moves" a line), one a term in
// order, each game that gives a side five marks taking the next term; the list goes to OUT with each game's
// making line. Nonzero when the games ran out.
int make_meijin_from_games(const std::string& games_path, const std::string& out_path);
// "meijin-marks LIST TERM PLY": the term's marks from move PLY on found afresh in its game (replayed from
// there) by meijin-from-games' rule, those before kept; the list rewritten in place. Nonzero when fewer than
// five marks are left.
int make_meijin_marks(const std::string& list_path, int term, int from_ply);
// "tsugi-replies LIST": the battle's list printed again with a seventh field, the engine's best reply to each
// problem's best other move (what refutes it).
int make_tsugi_replies(const std::string& list_path);
// "joseki-explain --budget N LIST": the opening quiz's list printed again with each explanation made anew: the
// answer's motif, its value against the best other move's, and the engine's reply to that move; the question's
// context and a lesson's own comment kept.
int make_joseki_explanations(const std::string& list_path, int budget);
// The build step: "ittebattle/", "josekitsugi/" and "meijindojo/" in the program folder. False on a fault.
bool build_next_move_data(const std::string& lists, const std::string& program);
