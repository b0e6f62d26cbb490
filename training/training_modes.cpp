#include "training/training_modes.h"

#include "game/levels.h"
#include "platform/program_rng.h"
#include "records/kifu_tree.h"
#include "training/training_host.h"
#include "training/hundred_levels_dialog.h"
#include "training/rokudan_dialog.h"
#include "training/tsume_dojo_dialog.h"

#include <cstdlib>
#include "training/tsume_dojo_records.h"

std::string TrainingStartText(const std::string& first, const std::string& second) {
    return "「" + first + "（先手） vs " + second + "（後手）」\n\nの対局を始めます";
}

int RunTsumeDojo(training_host& host) {
    if (host.mode() != ViewMode::idle)
        return -1;
    CTsumeDojoDialog dialog(host.user_folder(), host.program_folder(), host.display_scale(), host.dialog_parent());
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const int row = dialog.SelectedRow();
    kifu_tree problem(dialog.Problem());
    if (!host.ask_save_before_problem())
        return -1;
    // The revealed attacker moves count as checks, so the game's check rule accepts them.
    int depth = 0;
    for (kifu_node* node = problem.root().next(); node && node->kind == node_move; node = node->next())
        if (++depth % 2 == 1)
            node->check = 1;
    host.set_record(problem, problem.root().line_end());

    GameSetup setup;
    setup.handicap = GameSetup::kKeepPosition;
    setup.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
    setup.strength = {0, static_cast<double>(LevelRating(24))};
    setup.name = {"あなた", "対戦相手"};
    setup.main_time = {-1, -1};
    setup.ponder = host.ponder();
    setup.search_threads = host.search_threads();
    host.record_mode_state(training_mode::tsume_dojo, row, 0);
    host.start_problem_game(setup);
    return row;
}

int RunHundredLevels(training_host& host, int* human_side) {
    if (host.mode() != ViewMode::idle)
        return 0;
    C100LevelsDialog dialog(host.user_folder(), host.dialog_parent());
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const int level = dialog.SelectedRow() + 1;
    if (!host.ask_save_before_problem())
        return 0;
    const int human = program_rand() % 2 == 1 ? 1 : 0;  // side index
    const int engine = 1 - human;
    GameSetup setup;
    setup.handicap = 0;
    setup.player_kind[human] = GameSetup::kHuman;
    setup.player_kind[engine] = GameSetup::kComputer;
    setup.strength[engine] = HundredLevelsStrength(level);
    setup.name[human] = "あなた";
    setup.name[engine] = "疾風<レベル" + std::to_string(level) + ">";
    setup.main_time = {-1, -1};
    setup.ponder = host.ponder();
    setup.search_threads = host.search_threads();
    *human_side = human == 0 ? 0 : -1;
    host.record_mode_state(training_mode::hundred_levels, level, *human_side);
    host.start_problem_game(setup);
    return level;
}

int RunRokudan(training_host& host) {
    if (host.mode() != ViewMode::idle)
        return -1;
    CRokudanDialog dialog(host.user_folder(), host.program_folder(), host.display_scale(), host.dialog_parent());
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const int row = dialog.SelectedRow();
    const kifu_tree problem(dialog.Problem());
    if (!host.ask_save_before_problem())
        return -1;
    host.set_record(problem, &problem.root());
    GameSetup setup;
    setup.handicap = GameSetup::kKeepPosition;
    setup.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
    setup.strength = {0, static_cast<double>(LevelRating(28))};
    setup.name = {"あなた", "疾風<全戦型> 七段"};
    setup.main_time = {-1, -1};
    setup.ponder = host.ponder();
    setup.search_threads = host.search_threads();
    host.record_mode_state(training_mode::rokudan, row, 0);
    host.start_problem_game(setup);
    return row;
}
