#include "training/tsume_dojo_mode.h"

#include "game/levels.h"
#include "records/kifu_tree.h"
#include "training/training_host.h"
#include "training/tsume_dojo_dialog.h"
#include "training/tsume_dojo_records.h"

std::string TrainingStartText(const std::string& first, const std::string& second) {
    return "“" + first + "（先手） vs " + second + "（後手）” \n\nの対局を始めます";
}

int RunTsumeDojo(training_host& host) {
    if (host.ViewMode() != 0)
        return -1;
    CTsumeDojoDialog dialog(host.UserFolder(), host.ProgramFolder(), host.DisplayScale(), host.DialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const int row = dialog.SelectedRow();
    kifu_tree problem(dialog.Problem());
    if (!host.AskSaveBeforeProblem())
        return -1;
    // The revealed attacker moves count as checks, so the game's check rule accepts them.
    int depth = 0;
    for (kifu_node* node = problem.root().next(); node && node->kind == node_move; node = node->next())
        if (++depth % 2 == 1)
            node->check = 1;
    host.SetRecord(problem, problem.root().line_end());

    GameSetup setup;
    setup.handicap = GameSetup::kKeepPosition;
    setup.player_kind = {GameSetup::kHuman, GameSetup::kComputer};
    setup.strength = {0, static_cast<double>(LevelRating(24))};
    setup.name = {"あなた", "対戦相手"};
    setup.main_time = {-1, -1};
    setup.ponder = host.Ponder();
    setup.search_threads = host.SearchThreads();
    host.StartProblemGame(setup);
    return row;
}

bool TsumeDojoSolved(const kifu_tree& record) {
    const kifu_node* end = const_cast<kifu_tree&>(record).root().line_end();
    if (!end || end->result_winner() != 1)
        return false;
    int back = 1;
    for (const kifu_node* node = end; node && node != &record.root(); node = node->prev(), ++back)
        if (back % 2 == 0 && (node->kind != node_move || !node->check))
            return false;
    return true;
}

tsume_dojo_outcome TsumeDojoGameOver(const kifu_tree& record, int problem, const std::string& user_folder,
                                     const std::string& program_folder) {
    tsume_dojo_records records(user_folder, program_folder);
    tsume_dojo_outcome out;
    if (!TsumeDojoSolved(record)) {
        records.UpdateResult(problem, false);
        out.text = "不正解です";
        return out;
    }
    const int gain = records.UpdateResult(problem, true);
    out.text = "正解です！";
    if (gain > 0) {
        out.text += "（+" + std::to_string(gain) + "点）";
        out.trophy = TrophyAfterGame(gain, records.Solved());
    }
    return out;
}
