#pragma once
// How a KIF record carries a move's evaluations: as engine comment lines that any KIF viewer shows as words
// ("**評価値 120 読み筋 ７六歩 ３四歩", "**解析 評価値 -5"), not as tags of our own. Older records wrote
// "*<fight>…</fight>" and "*<analyze>…</analyze>"; both forms read back.
#include <string>

#include "records/kifu_eval.h"

// The comment text (the line after its first "*") of evaluation `which` (0 the game's, 1 the record analysis's).
std::string kif_eval_comment(int which, const kifu_eval& eval);

// Which evaluation a comment text (the line after its first "*") carries: 0 or 1 with `eval` set; 2 for a tag
// block without words (no evaluation and no comment); -1 when it is the user's own comment.
int kif_eval_of_comment(const std::string& text, kifu_eval& eval);
