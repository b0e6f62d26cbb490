#pragma once
// Character games (40150), teaching games (40104), play on from a resignation position (UM_RESIGN_CHALLENGE) and
// the trophy window, with their steps at a game's end. The view is its host: the mode flags the engine reads,
// the book in use, the painter, the game loop.
#include "platform/gui/window_messages.h"

#include <string>

struct view_host;
struct ViewModeFlags;

class CharacterGamesController {
public:
    explicit CharacterGamesController(view_host& view) : v(view) {}

    // 40150: a game against a character (its dialog each time; the game end runs it again).
    void OnCharacterGame();
    // 40104: a teaching game.
    void OnTeachingGame();
    // UM_RESIGN_CHALLENGE: in modes idle and game viewing, the user takes the side that made the last move of the
    // shown record against the engine at 七段.
    void OnResignChallenge();
    // The award window for a trophy level and text, modal.
    void ShowTrophy(int level, const std::string& text);
    // The problem modes' trophies show in the award window (the view's creation installs it).
    static void InstallTrophyWindow();

    // The game end's steps of these modes (the game loop's host forwards them): the challenge's result added to
    // the text and recorded; the review's offer to go on taken; the next game of the mode that ended.
    void ModeResultText(std::string& text);
    void ContinueCharacterGame();
    void RunNextGame(const ViewModeFlags& ended);

private:
    // The character game is over or did not start: the flag down and the view's book back.
    void EndCharacterGame();

    view_host& v;
};
