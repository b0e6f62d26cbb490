#include "play/normal_game.h"

#include "game/play_style.h"
#include "play/game_loop.h"
#include "play/play_dialog.h"

bool RunNormalGameCommand(GameLoop& loop, PlaySettings& settings, const std::string& ini_path, ViewMode mode,
                          int from_current, QWidget* parent) {
    if (mode != ViewMode::idle) return false;
    if (from_current == 0 || from_current == 1) settings.from_current = from_current;
    CPlayDialog dialog(&settings, ini_path, parent);
    dialog.LoadSettings();
    if (dialog.exec() != QDialog::Accepted) return false;
    return loop.StartNormalGame(settings);
}

std::array<std::string, 2> StoredStyleTexts(const std::string& ini_path) {
    return {LoadPlayStyle(0, ini_path).StyleText(), LoadPlayStyle(-1, ini_path).StyleText()};
}
