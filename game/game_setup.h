#pragma once
// The record with which every game starter hands the players to the think controller.
#include <array>
#include <string>

struct GameSetup {
    static constexpr int kComputer = 0;
    static constexpr int kHuman = 1;
    static constexpr int kKeepPosition = 10;  // handicap code: the shown position stays

    int handicap = 0;                        // 0..9 a handicap start setup, 10 keep the position
    std::array<int, 2> player_kind{};        // per side index: kHuman or kComputer
    std::array<double, 2> strength{};        // search budget in 1/100 ply
    std::array<int, 2> player_book{};        // 0 none; n selects "kifuu/kishi_hash.<n-1>.hjs"
    std::array<int, 2> opening_mask{};       // tag bits preferred by the book probe
    std::array<std::string, 2> name;
    std::array<int, 2> main_time{-1, -1};    // seconds; -1 untimed
    std::array<int, 2> byoyomi{};            // seconds
    std::array<int, 2> consideration{};      // one-minute units
    bool ponder = false;
    bool teaching = false;
    std::string style_key;
    int search_threads = 0;                  // 1..8, anything else: the processor count (SearchThreadCount)
};
