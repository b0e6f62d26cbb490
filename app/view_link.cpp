// The board view's remote link: its creation from "serialio" and the game loop's link steps.
#include <QTimer>

#include "app/app_globals.h"
#include "app/haya_view.h"
#include "app/link_setup.h"
#include "game/haya_sio.h"
#include "game/link_referee.h"
#include "game/user_ini.h"
#include "platform/debug_log.h"
#include "platform/gui/message_box.h"

// The view's game as the link's rules see it: the shown position is the painter's.
class CHayaView::view_link_host final : public link_game_host {
public:
    explicit view_link_host(CHayaView& view) : view_(view) {}

    ViewMode LinkMode() override { return view_.Mode(); }
    int LinkSideToMove() override { return view_.m_painter.Side(); }
    void LinkShownPieces(piece_list& out) override { view_.m_painter.GetPieces(out); }
    bool LinkIsLegal(move_word move) override {
        piece_list shown;
        view_.m_painter.GetPieces(shown);
        return LinkMoveIsLegal(shown, view_.m_painter.Side(), move);
    }
    void LinkMakeMove(move_word move) override {
        // The controller takes a move only during a turn; mode 2 waits for the move it then reports.
        if (view_.m_think->OnOpponentMove(move, false)) {
            view_.SetMode(ViewMode::move_being_applied);
            view_.m_painter.SetMode(ViewMode::move_being_applied);
        } else DebugLog() << "link: no turn was running for the received move" << std::endl;
    }
    void LinkSideLoses(int side) override {
        view_.m_think->AbortThink();
        if (view_.m_link_hooks.game_over) view_.m_link_hooks.game_over(side, 0);
        else send_message(view_.handle(), UM_GAME_OVER, side, 0);
    }
    void LinkRefuse(const char* text) override {
        // The game stops first, and the box waits until the clock timer's handler has returned: a modal box
        // inside the timer would let the timer run on inside it.
        if (view_.m_link_hooks.suspend) view_.m_link_hooks.suspend();
        // A game that may not be suspended stops all the same: the link reads nothing more until a game waits.
        if (view_.Mode() == ViewMode::game_running) {
            view_.m_think->AbortThink();
            view_.SetMode(ViewMode::idle);
        }
        CHayaView* view = &view_;
        const std::string shown = text;
        QTimer::singleShot(0, view, [view, shown] { message_box(shown, kLinkCaption, MB_OK, view->handle()); });
    }

private:
    CHayaView& view_;
};

void CHayaView::OpenRemoteLink() {
    const std::string serialio = ReadIniString("normal", "serialio", "0");
    m_link = OpenLinkFromSetting(serialio, [this](const std::string& text) {
        message_box(text, kLinkCaption, MB_OK | MB_ICONWARNING, handle());
    });
    // A refused move suspends the game as 中断 does; the link side's resignation ends it as UM_GAME_OVER does.
    m_link_hooks.suspend = [this] { OnSuspend(game_cmd::suspend); };
    m_link_hooks.game_over = [this](int loser, int reason) { OnGameOver(loser, reason); };
}

void CHayaView::LinkGameStarts(const std::array<int, 2>& play_kinds) {
    if (m_link) m_link->StartGame(play_kinds, m_flipped);
}

void CHayaView::LinkSendUserMove(const std::array<int, 2>& play_kinds, int mover, move_word move) {
    if (!m_link || !g_link_enabled) return;
    piece_list shown;
    m_painter.GetPieces(shown);
    m_link->SendUserMove(play_kinds, m_flipped, mover, move, LinkMoveIsLegal(shown, mover, move));
}

void CHayaView::LinkSendEngineMove(int mover, move_word move) {
    if (!m_link || !g_link_enabled) return;
    piece_list shown;
    m_painter.GetPieces(shown);
    m_link->SendEngineMove(mover, move, LinkMoveIsLegal(shown, mover, move));
}

void CHayaView::LinkPoll() {
    if (!m_link || !g_link_enabled) return;
    view_link_host host(*this);
    m_link->Poll(host);
}

void CHayaView::LinkGameOver(int loser) {
    if (m_link && g_link_enabled) m_link->GameOver(loser);
}

bool CHayaView::LinkAllowsTakeBack() const { return TakeBackAllowed(m_link && m_link->channel().is_open()); }

bool CHayaView::LinkAllowsLocalMove() const {
    return !m_link || LocalMayMove(m_painter.Side(), m_link->link_side());
}
