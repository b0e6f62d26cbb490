#pragma once
// The claim checker run over every shipped text: the problems laid out in the program folder and the viewers'
// commentary from its source folder.
#include <string>

// Checks the texts of every `every`-th record; prints the log (each kind checked and true) and each false claim
// (with `show`, each true one and its text too).
// Returns 0 when all hold, 1 otherwise (or when a record cannot be read).
int check_shipped_claims(const std::string& program, const std::string& viewing, int every, bool show = false);
