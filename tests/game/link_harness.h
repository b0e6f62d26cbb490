#pragma once
// A link game on a think controller without a window: both sides of human kind (no engine thinks), the link
// playing one of them through a LinkSession over a MemorySio; the test plays the local side.
#include <chrono>
#include <memory>
#include <vector>

#include "core/movegen.h"
#include "core/shogiban.h"
#include "game/game_setup.h"
#include "game/haya_sio.h"
#include "game/link_game.h"
#include "game/link_referee.h"
#include "test_controller.h"

class LinkHarness {
public:
    // flipped: the board shows the second player at the bottom, so the link plays the second player.
    explicit LinkHarness(bool flipped)
        : controller(make_test_controller(view)),
          session(std::make_unique<MemorySio>()),
          sio(static_cast<MemorySio&>(session.channel())),
          host(*controller) {
        sio.open("");
        NewGame(flipped);
    }

    // An even game from the start.
    void NewGame(bool flipped) {
        controller->AbortThink();
        Settle();
        GameSetup setup;
        setup.player_kind = {GameSetup::kHuman, GameSetup::kHuman};
        setup.main_time = {-1, -1};
        controller->SetPlayers(setup);
        controller->Reset(0, false);
        session.StartGame(setup.player_kind, flipped);
        host.over = false;
        host.mode = ViewMode::game_running;
        controller->StartThink(1000);
    }

    int side() const { return controller->board().side(); }
    // The moves of the record's line up to the current node.
    int moves() const {
        int n = 0;
        for (const kifu_node* p = controller->current_node(); p != nullptr && p != &controller->record().root();
             p = p->prev())
            ++n;
        return n;
    }

    // Handles what the controller posted: a made move starts the next turn.
    void Settle() {
        view_message m;
        while (view.WaitMessage(m, std::chrono::milliseconds(0)))
            if (m.msg == UM_MOVE_MADE) {
                host.mode = ViewMode::game_running;
                controller->StartThink(1000);
            }
    }
    // The peer's bytes, then one poll per waiting line (as the clock timer would). Returns what each line did.
    std::vector<LinkAction> Receive(const std::string& bytes) {
        sio.Deliver(bytes);
        std::vector<LinkAction> actions;
        for (;;) {
            const int lines = session.counts().lines;
            const LinkAction action = session.Poll(host);
            if (session.counts().lines == lines) break;
            actions.push_back(action);
            Settle();
        }
        return actions;
    }
    // A suspended game goes on (中断 then 再開).
    void Resume() {
        host.mode = ViewMode::game_running;
        controller->StartThink(1000);
    }
    // The legal moves of the side to move.
    std::vector<move_word> LegalMoves() const {
        piece_list pieces;
        controller->board().get_position(pieces);
        board_->set_position(pieces, controller->board().side(), false);
        move_list list;
        generate_legal_moves(*board_, list);
        std::vector<move_word> out;
        for (const auto* p = list.first(); p != list.sentinel(); p = p->next) out.push_back(move_body(p->move));
        return out;
    }
    // The local side's move (the mouse's).
    void LocalMove(move_word move) {
        host.mode = ViewMode::move_being_applied;
        controller->OnOpponentMove(move, false);
        Settle();
    }

    HeadlessView view;
    std::unique_ptr<ThinkController> controller;
    LinkSession session;
    MemorySio& sio;
    HeadlessLinkHost host;

private:
    std::unique_ptr<shogiban> board_ = std::make_unique<shogiban>();
};
