#pragma once
// The move-quality marks of the two evaluation graphs' rows (good, dubious, bad,
// and the one losing move that the post-game review names). Qt-free: the graph windows draw what this gives.
#include <vector>

#include "analysis/graph_row.h"
#include "records/move_quality.h"

// The two graphs: the evaluation window (the engine's values while playing) and the record-analysis window.
enum graph_mode : int { graph_evaluation = 0, graph_analysis = 1 };

// The rows a graph holds after it is given rows: the evaluation graph puts its own "初期局面" row with the
// start value in front.
std::vector<GraphRow> GraphRowsWithStart(int mode, const std::vector<GraphRow>& rows, int start_value);

// The quality marks of a graph's rows (as GraphRowsWithStart gives them), in ply order. The analysis graph
// judges each analysed move by the change of value it caused when the engine preferred another move; the
// evaluation graph judges the opponent's moves that the engine did not expect, by the change from the
// engine's value before to its value after. At most one mark keeps the losing flag: the losing side's,
// the side being the one that the final value says is behind.
std::vector<move_quality> ComputeGraphMarks(int mode, const std::vector<GraphRow>& rows);

// The ply of the first mark whose losing flag is set; 0 when there is none.
int LosingMovePly(const std::vector<move_quality>& marks);
