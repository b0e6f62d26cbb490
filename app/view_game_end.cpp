// CHayaView: the game's end and the in-game commands, carried by the game loop.
#include "app/haya_view.h"
#include "app/rated_games_controller.h"
#include "app/story_controller.h"
#include "app/training_controller.h"

// The m_think test has to come first in each of these handlers: Game() builds the loop from
// *m_think on its first use. Without a think controller the message is dropped.
void CHayaView::OnGameOver(int loser, int reason) {
    if (m_think)
        Game().OnGameOver(loser, reason);
}

void CHayaView::OnResign(int) {
    if (m_think)
        Game().OnResign();
}

void CHayaView::OnJishogi(int) {
    if (m_think)
        Game().OnJishogi();
}

void CHayaView::OnSuspend(int) {
    if (m_think)
        Game().OnSuspend();
}

void CHayaView::OnResume(int) {
    if (m_think)
        Game().OnResume();
}

void CHayaView::OnTakeBack(int) {
    if (m_think)
        Game().OnTakeBack();
}

void CHayaView::OnKokose(int) {
    if (m_think)
        Game().OnKokose();
}

// Neither the loser nor the reason is passed on. The calls run one after another in this order,
// whatever mode the game was played in.
void CHayaView::ModeGameOver(int, int) {
    m_rated_games->ChallengeGameOver();
    m_rated_games->RatedGameOver();
    m_training->TrainingGameOver();
    NextMoveGameOver();
    m_story->StoryGameOver();
}
