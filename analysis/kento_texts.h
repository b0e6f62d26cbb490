#pragma once
// The texts and the balance bar of the consideration window, from the candidate table. Qt-free.
#include <array>
#include <string>
#include <vector>

#include "game/kento_table.h"

// The rank column: "定跡手" for a book candidate (line text "----"), "最善手", "次善手", then " %2d".
std::string CandidateRankText(int index, const std::string& line_text);
// The seven columns of a candidate row: rank, move, professional games, recent games, book share, line,
// judgement with value. The three book columns stay empty for a move the book lacks.
std::array<std::string, 7> CandidateRowTexts(int index, const kento_candidate& candidate);
// Where the two sides' parts of the balance bar meet, for the best value on a panel w wide.
int BalanceBarX(int best_value, int width);

// The panel's state line: "思考一時停止" while the position cannot be analysed, "思考完了", "思考中".
std::string PanelStateText(bool analysable, bool done);
// The panel's depth line: "<異常局面>", "<定跡>" when every row is a book row, "<level>" for a depth of 2 to
// 38, else empty.
std::string PanelDepthText(bool analysable, int shown_depth, const std::vector<std::string>& rank_texts);
// "%s（評価値 %d）": the judgement of the best value clamped to ±5000, and the value itself.
std::string PanelValueText(int best_value);
