#pragma once
// The choices of one engine turn that follow from the game's state alone: which book the think thread opens,
// the style weights and book probe of the search, and the resignation by the chosen move.
#include <array>
#include <string>

#include "core/types.h"

class shogiban;
struct PlayStyle;
struct ThinkViewState;

// What the turn's choices read besides the view's flags.
struct TurnContext {
    int player_book = 0;        // the side's player book number (0 none)
    bool teaching = false;
    bool human_plays = false;   // a human plays either side
    int ply = 0;                // moves of the record up to the current node
    int joseki_max = 40;        // [computer] "joseki_max"
};

// The book the think thread opens, the first rule that applies: the dojo opponent's professional book, the
// side's player book, the standard "original.hjs" (teaching, rated, or a style without a book), the
// master-dojo book, else the style's book.
std::string ThinkBookPath(const ThinkViewState& view, const TurnContext& turn, const std::string& style_book,
                          const std::string& program_folder);

// The play style of a side (side word) for a turn: the character's in a character game, else the side's stored
// section of ini_path (the defaults when ini_path is empty).
PlayStyle TurnPlayStyle(const ThinkViewState& view, int side_word, const std::string& ini_path);

// The search's style weights: the style's own in a running game that is no teaching, dojo or rated game;
// 64 each otherwise.
std::array<int, 4> TurnStyleWeights(const ThinkViewState& view, const TurnContext& turn, const PlayStyle& style);

// Whether the search may play a book move: always in teaching and dojo games and when a human plays; between
// engines only while the record is shorter than joseki_max moves.
bool TurnProbesBook(const ThinkViewState& view, const TurnContext& turn);

// Whether the chosen first move is itself a resignation: the null move, a pinned piece leaving the line of its
// pin, or the king stepping onto a square the opponent attacks.
bool ResignsByMove(const shogiban& board, move_word first);
