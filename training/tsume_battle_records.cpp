#include "training/tsume_battle_records.h"

#include "records/kaki_kifu_filter.h"

#include <algorithm>
#include <cstdio>

std::string TsumeBattleProblemPath(const std::string& program_folder, int level, int problem) {
    char name[48];
    std::snprintf(name, sizeof name, "tsumebattle/%d-%d.kif", level + 1, problem + 1);
    return program_folder + name;
}

kifu_tree LoadTsumeBattleProblem(const std::string& program_folder, int level, int problem) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    if (!filter.read_file(TsumeBattleProblemPath(program_folder, level, problem), tree, shown))
        return kifu_tree();
    const auto& firsts = tree.root().children();
    if (firsts.size() > 1)
        for (kifu_node* child : firsts)
            if (child->comment.find("正解") != std::string::npos) {
                tree.select_line(child);
                break;
            }
    return tree;
}

std::string TsumeBattleResultText(bool first_player_won, int plies, int mate_length) {
    if (first_player_won)
        return "正解です！";
    return plies > mate_length ? "最短手数で詰みませんでした" : "詰みませんでした";
}
