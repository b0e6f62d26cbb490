#include "analysis/kento_texts.h"

#include "analysis/graph_math.h"
#include "game/levels.h"
#include "records/move_quality.h"

#include <algorithm>
#include <cstdio>

std::string CandidateRankText(int index, const std::string& line_text) {
    if (line_text == "----") return "定跡手";
    if (index == 0) return "最善手";
    if (index == 1) return "次善手";
    char text[16];
    std::snprintf(text, sizeof text, " %2d", index + 1);
    return text;
}

std::array<std::string, 7> CandidateRowTexts(int index, const kento_candidate& candidate) {
    std::array<std::string, 7> row;
    row[0] = CandidateRankText(index, candidate.text2);
    row[1] = candidate.text1;
    row[5] = candidate.text2;
    row[6] = JudgementValueText(candidate.value);
    if (candidate.book_mark != -1) {
        row[2] = std::to_string(candidate.archive_number1);
        row[3] = std::to_string(candidate.archive_number2);
        switch (candidate.book_mark) {
        case 0: row[4] = std::to_string(candidate.book_weight) + " %"; break;
        case 1: row[4] = "(悪手)"; break;
        case 2: row[4] = "(不採用)"; break;
        default: break;
        }
    }
    return row;
}

int BalanceBarX(int best_value, int width) {
    const int v = std::clamp(best_value, -5000, 5000);
    return static_cast<int>((width / 2 - 25) * (v / 5000.0) + width / 2);
}

std::string PanelStateText(bool analysable, bool done) {
    if (!analysable) return "思考一時停止";
    return done ? "思考完了" : "思考中";
}

std::string PanelDepthText(bool analysable, int shown_depth, const std::vector<std::string>& rank_texts) {
    if (!analysable) return "<異常局面>";
    if (shown_depth < 2 || shown_depth > 38) return {};
    const bool all_book = !rank_texts.empty() &&
                          std::all_of(rank_texts.begin(), rank_texts.end(), [](const std::string& t) { return t == "定跡手"; });
    if (all_book) return "<定跡>";
    return "<" + std::string(LevelName(NearestLevel(shown_depth * 100.0))) + ">";
}

std::string PanelValueText(int best_value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s（評価値 %d）", judgement_word(std::clamp(best_value, -5000, 5000)), best_value);
    return text;
}
