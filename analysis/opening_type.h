#pragma once
// The opening type (戦型) of each side of a game record, from a fixed table of rules over the first moves of its
// main line.
#include <array>
#include <string>

#include "core/types.h"

class kifu_array;

// 0 横歩取り .. 13 その他.
enum opening_type : int {
    OPENING_YOKOFUDORI = 0, OPENING_AIGAKARI = 1, OPENING_KAKUGAWARI = 2, OPENING_YAGURA = 3,
    OPENING_SHIKENBISHA = 4, OPENING_SANGENBISHA = 5, OPENING_MUKAIBISHA = 6, OPENING_NAKABISHA = 7,
    OPENING_IBISHA_ANAGUMA = 8, OPENING_HIDARI_MINO = 9, OPENING_IBISHA_KYUSEN = 10, OPENING_IBISHA = 11,
    OPENING_AIFURIBISHA = 12, OPENING_OTHER = 13
};

// Classifies both sides: their names become the per-side texts and their numbers the per-side numbers. The
// record's current index is left at its last entry.
void classify_opening(kifu_array& record);

// Both types of the record (first player, second player), each 13 unless a rule sets it. True when one of the
// table's rules decided; false when only the late 矢倉 tests ran.
bool classify_opening_moves(kifu_array& record, std::array<int, 2>& types);

// Whether one of the first n entries of the main line holds the move (bits 0-20). Entry 0 is the start, so this
// covers at most the first n - 1 moves; a shorter record looks at its last entry for the remaining steps. Moves
// the record's current index.
bool record_has_move_within(kifu_array& record, move_word move, int n);

// The type's name; "不明" outside 0..13.
std::string opening_type_name(int type);
// 14.
int opening_type_count();
