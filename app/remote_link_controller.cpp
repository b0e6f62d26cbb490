#include "app/remote_link_controller.h"

#include "app/link_setup.h"
#include "app/view_host.h"
#include "display/ban_painter.h"
#include "game/haya_sio.h"
#include "game/think_controller.h"
#include "game/user_ini.h"
#include "platform/debug_log.h"
#include "platform/gui/message_box.h"
#include "play/game_loop.h"

#include <QTimer>
#include <QWidget>

RemoteLinkController::RemoteLinkController(view_host& view) : v(view) {}

RemoteLinkController::~RemoteLinkController() = default;

void RemoteLinkController::Open() {
    const std::string serialio = ReadIniString("normal", "serialio", "0");
    m_link = OpenLinkFromSetting(serialio, [this](const std::string& text) {
        message_box(text, kLinkCaption, MB_OK | MB_ICONWARNING, v.handle);
    });
}

bool RemoteLinkController::LegalOnShownBoard(int mover, move_word move) {
    piece_list shown;
    v.painter.GetPieces(shown);
    return LinkMoveIsLegal(shown, mover, move);
}

void RemoteLinkController::GameStarts(const std::array<int, 2>& play_kinds) {
    if (m_link) m_link->StartGame(play_kinds, v.flipped);
}

void RemoteLinkController::SendUserMove(const std::array<int, 2>& play_kinds, int mover, move_word move) {
    if (!m_link || !g_link_enabled) return;
    m_link->SendUserMove(play_kinds, v.flipped, mover, move, LegalOnShownBoard(mover, move));
}

void RemoteLinkController::SendEngineMove(int mover, move_word move) {
    if (!m_link || !g_link_enabled) return;
    m_link->SendEngineMove(mover, move, LegalOnShownBoard(mover, move));
}

void RemoteLinkController::Poll() {
    if (m_link && g_link_enabled) m_link->Poll(*this);
}

void RemoteLinkController::GameOver(int loser) {
    if (m_link && g_link_enabled) m_link->GameOver(loser);
}

bool RemoteLinkController::AllowsTakeBack() const { return TakeBackAllowed(m_link && m_link->channel().is_open()); }

bool RemoteLinkController::AllowsLocalMove() const {
    return !m_link || LocalMayMove(v.painter.Side(), m_link->link_side());
}

ViewMode RemoteLinkController::LinkMode() { return v.modes.Mode(); }

int RemoteLinkController::LinkSideToMove() { return v.painter.Side(); }

void RemoteLinkController::LinkShownPieces(piece_list& out) { v.painter.GetPieces(out); }

bool RemoteLinkController::LinkIsLegal(move_word move) { return LegalOnShownBoard(v.painter.Side(), move); }

void RemoteLinkController::LinkMakeMove(move_word move) {
    // The controller takes a move only during a turn; the move-being-applied mode waits for the move it then
    // reports.
    if (v.think->OnOpponentMove(move, false)) {
        v.modes.SetMode(ViewMode::move_being_applied);
        v.painter.SetMode(ViewMode::move_being_applied);
    } else DebugLog() << "link: no turn was running for the received move" << std::endl;
}

void RemoteLinkController::LinkSideLoses(int side) {
    // The game ends as UM_GAME_OVER ends it.
    v.think->AbortThink();
    if (v.think)
        v.game().OnGameOver(side, 0);
}

void RemoteLinkController::LinkRefuse(const char* text) {
    // The game stops first (as 中断 stops it), and the box waits until the clock timer's handler has returned: a
    // modal box inside the timer would let the timer run on inside it.
    if (v.think)
        v.game().OnSuspend();
    // A game that may not be suspended stops all the same: the link reads nothing more until a game waits.
    if (v.modes.Mode() == ViewMode::game_running) {
        v.think->AbortThink();
        v.modes.SetMode(ViewMode::idle);
    }
    QWidget* view = &v.widget;
    const hwnd owner = v.handle;
    const std::string shown = text;
    QTimer::singleShot(0, view, [owner, shown] { message_box(shown, kLinkCaption, MB_OK, owner); });
}
