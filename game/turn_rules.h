#pragma once
// The rules of an engine turn that depend only on numbers: the think-time limit, the level cut on short
// time and the resignation threshold.
#include "game/game_clock.h"

// The think-time limit in ms: the remaining time less 800 ms in hand, at most max_ms, never below 500.
int ThinkLimitMs(int remaining_seconds, int max_ms);

// The strength cap when little time is left: 800 below 10 s, then 900, 1000, 1100, 1200, 1300 below
// 20, 40, 80, 160, 320 s; 9900 (above every level) otherwise.
int LevelCutCap(int remaining_seconds);

// Lowers an engine's strength to the cap when its clock has main time only (no byo-yomi, no units).
// Returns true when the strength was lowered; a human side or any other clock leaves it as it is.
bool ApplyLevelCut(const GameClock& clock, bool is_engine, double& strength);

// Whether a chosen value (seen from the side to move) is bad enough to resign: <= -8000, or only a
// certain loss (<= -99999) when the king is in check, in a teaching game or in the next-move battle.
bool ResignsByValue(int value_for_mover, bool only_certain_loss);
