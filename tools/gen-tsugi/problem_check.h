#pragma once
// Checks a folder of problems built from the generators, by the folder's name:
//   tsumebattle  216 files "L-P.kif"  mate problems
//   tsumedojo   1000 files "NNNN.csa" mate problems whose first line is "'difficulty N", N - 4 the mate length
//   ittebattle   244 files "GGPP.kif" next-move problems (those both outside engines confirm)
// Every problem: readable, the first player to move, the side not to move not in check, a main line of legal
// moves. A mate problem's main line mates and is exactly as long as the shortest mate; a next-move problem's
// position is not in check and its first move is the answer (a legal move). One line is written per fault,
// then a summary; true when there is none.
#include <ostream>
#include <string>

bool check_problem_folder(const std::string& folder, std::ostream& out);
