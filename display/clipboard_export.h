#pragma once
// The plain texts the file menu puts on the clipboard: the record, and the game or analysis result with a text
// graph of the evaluation and a move table with quality marks. UTF-8, every line ending in CR LF; widths and
// wraps count CP932 columns, so the text lines up as it does in a Shift-JIS editor.
#include <string>

class kifu_array;
class kifu_tree;

// The current line of a record as the exports read it: kifu_tree::to_array with the players' names.
kifu_array ExportArray(const kifu_tree& tree);

// Appends the names line, the start diagram, the moves wrapped at 72 columns and the banner. False only when
// the diagram could not be written (the text then ends before it).
bool BuildRecordText(const kifu_array& record, std::string& text);

// Appends "<<棋譜解析結果>>" (analysis: the second evaluations) or "<<対局結果>>" (the game's first evaluations),
// the names line, the start diagram, the graph, the move table and the banner. False as BuildRecordText.
bool BuildResultText(const kifu_array& record, bool analysis, std::string& text);

// Appends the text graph of the selected evaluation: blocks of 70 moves, 21 rows of 500 points each.
void BuildEvaluationGraph(const kifu_array& record, bool analysis, std::string& text);

// Appends the table: each move with its quality mark, the engine's line and the judgement of the value.
void BuildMoveTable(const kifu_array& record, bool analysis, std::string& text);
