#pragma once
#include <string>

// Lays the viewers' data out from `source` (data/viewing) into the program folder: the tournament files and
// lists as CP932 with CR LF, the records (KIF, or scrambled KIF under ".dat"), the portraits and season titles;
// then checks that every bracket game, final game and list row names a record that reads and agrees with it.
// Returns 0, or 1 after a message on standard error.
int BuildViewingData(const std::string& source, const std::string& program);
// Prints the opening type of each game's first and second player (for writing the lists).
int PrintViewingOpenings(const std::string& source);
