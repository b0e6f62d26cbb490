#pragma once
// The seven-game challenge against the professionals (40120) and rated games (40052): their dialogs, the start
// of their games through the game loop, and their bookkeeping when a game ends. The view is its host: the mode
// flags the engine reads, the game loop, the settings.
#include "play/rating_store.h"

struct view_host;

class RatedGamesController {
public:
    explicit RatedGamesController(view_host& view) : v(view) {}

    // 40120: the challenge dialog, then a match game against the chosen professional.
    void OnChallengeMatch();
    // 40052: the rated-game dialog (the initial strength first when a profile is missing), then the game
    // against the next opponent.
    void OnRatingGame();
    Rating& RatingStore() { return m_rating; }
    // The game end's bookkeeping of the two modes (nothing unless the game was theirs).
    void ChallengeGameOver();
    void RatedGameOver();

private:
    view_host& v;
    Rating m_rating;
};
