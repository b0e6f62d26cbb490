#pragma once
// The remote link over TCP or a serial port: made from the setting "serialio" of [normal] when the view is
// created, and the game loop's link steps. It is the link's game host: the shown position is the painter's, a
// received move goes to the controller, a refusal suspends the view's game. Every step does nothing without a
// link.
#include "core/types.h"
#include "game/link_referee.h"

#include <array>
#include <memory>

struct view_host;

class RemoteLinkController final : public link_game_host {
public:
    explicit RemoteLinkController(view_host& view);
    ~RemoteLinkController() override;

    // The link the setting names (none for "0"). A link that does not open is shown once captioned "通信" and
    // stays closed; the program goes on.
    void Open();
    // A game starts (after the board is turned): the link's side from the play settings' kinds; result words
    // of an earlier game are dropped.
    void GameStarts(const std::array<int, 2>& play_kinds);
    // After a move is made and before it is shown: the user's move goes out when both kinds are human and the
    // mover (side word) is shown at the top.
    void SendUserMove(const std::array<int, 2>& play_kinds, int mover, move_word move);
    // After the engine's move is made (not yet shown): it goes out unless it is the link side's.
    void SendEngineMove(int mover, move_word move);
    // The clock timer's poll: a received move is made on the link side's turn, "%TORYO" ends the game with the
    // link side losing, anything else changes nothing; a move out of turn or illegal is shown and suspends.
    void Poll();
    // The game ended with `loser` (0, -1, 999 draw): "%TORYO" goes out once when a local side lost.
    void GameOver(int loser);
    // 待った is grey while a link is open; the board takes no move from the user on the link side's turn.
    bool AllowsTakeBack() const;
    bool AllowsLocalMove() const;
    LinkSession* Session() { return m_link.get(); }

    // link_game_host.
    ViewMode LinkMode() override;
    int LinkSideToMove() override;
    void LinkShownPieces(piece_list& out) override;
    bool LinkIsLegal(move_word move) override;
    void LinkMakeMove(move_word move) override;
    void LinkSideLoses(int side) override;
    void LinkRefuse(const char* text) override;

private:
    // Whether `move` is legal for `mover` on the shown position.
    bool LegalOnShownBoard(int mover, move_word move);

    view_host& v;
    std::unique_ptr<LinkSession> m_link;
};
