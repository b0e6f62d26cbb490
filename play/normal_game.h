#pragma once
// The normal game's command (通常対局 40005, 新規対局 40034, 途中対局 40035): the dialog over the view's settings,
// then the start of the game. The settings are written back whether the game starts or not.
#include <array>
#include <string>

#include "game/view_mode.h"

class GameLoop;
class QWidget;
struct PlaySettings;

// Runs the command in view mode `mode` (nothing unless idle). from_current: 0 or 1 sets the start position first
// (the two toolbar commands), -1 keeps the one last used. Returns whether a game started.
bool RunNormalGameCommand(GameLoop& loop, PlaySettings& settings, const std::string& ini_path, ViewMode mode,
                          int from_current, QWidget* parent);

// The style texts of the two stored play styles ([kifuu1], [kifuu2]) for the start message.
std::array<std::string, 2> StoredStyleTexts(const std::string& ini_path);
