#include "game/link_referee.h"

#include "core/movegen.h"
#include "core/shogiban.h"
#include "game/haya_sio.h"
#include "platform/errors.h"
#include "platform/debug_log.h"

bool g_link_enabled = false;

namespace {

constexpr int kHumanKind = 1;

bool is_side(int side) { return side == FIRST || side == SECOND; }

}  // namespace

int LinkSide(const std::array<int, 2>& play_kinds, bool flipped) {
    const bool first_human = play_kinds[0] == kHumanKind, second_human = play_kinds[1] == kHumanKind;
    if (first_human && second_human) return flipped ? SECOND : FIRST;
    if (first_human) return FIRST;
    if (second_human) return SECOND;
    return kNoLinkSide;
}

LinkAction JudgeLinkEvent(ViewMode mode, int side_to_move, int link_side, LinkEvent event, int sign_side, bool legal) {
    const bool game_waits = mode == ViewMode::game_running && is_side(link_side);
    switch (event) {
    case link_move:
        if (!game_waits || side_to_move != link_side || sign_side != link_side) return LinkAction::refuse_out_of_turn;
        return legal ? LinkAction::make_move : LinkAction::refuse_illegal;
    case link_bad_move:
        // A move that does not read is refused as an illegal one, not passed over in silence.
        return game_waits && side_to_move == link_side ? LinkAction::refuse_illegal : LinkAction::refuse_out_of_turn;
    case link_toryo:
        return game_waits ? LinkAction::link_side_resigns : LinkAction::none;
    default:
        return LinkAction::none;
    }
}

bool SendsUserMove(bool configured, const std::array<int, 2>& play_kinds, bool flipped, int mover, int link_side) {
    return configured && play_kinds[0] == kHumanKind && play_kinds[1] == kHumanKind &&
           mover == (flipped ? FIRST : SECOND) && mover != link_side;
}

bool SendsEngineMove(bool configured, int mover, int link_side) { return configured && mover != link_side; }

bool SendsToryo(bool configured, int loser, int link_side) {
    return configured && is_side(loser) && loser != link_side;
}

bool LocalMayMove(int side_to_move, int link_side) { return side_to_move != link_side; }

bool TakeBackAllowed(bool link_open) { return !link_open; }

bool IsStaleResultWord(const std::string& line) {
    move_word move = 0;
    int sign = 0;
    const int code = ParseLinkLine(line, piece_list{}, move, sign);
    return code >= 2 && code <= 11;
}

bool LinkMoveIsLegal(const piece_list& shown, int side, move_word move) {
    if (!shogiban::is_valid_piece_list(shown)) return false;
    // One engine board per thread, set up afresh for each question (the GUI thread asks once a move).
    thread_local std::unique_ptr<shogiban> board = std::make_unique<shogiban>();
    try {
        board->set_position(shown, side, false);
    } catch (const hayateban_error&) {
        return false;
    }
    return is_fully_legal(*board, move);
}

LinkSession::LinkSession(std::unique_ptr<HayaSio> channel) : channel_(std::move(channel)) {}

LinkSession::~LinkSession() = default;

void LinkSession::StartGame(const std::array<int, 2>& play_kinds, bool flipped) {
    link_side_ = LinkSide(play_kinds, flipped);
    // A "%TORYO" that came after the last game ended must not end this one.
    const int dropped = channel_->DropWaiting([](const std::string& line) {
        if (!IsStaleResultWord(line)) return false;
        DebugLog() << "link: dropped a result word of an earlier game [" << EscapeLinkText(line) << "]"
                   << std::endl;
        return true;
    });
    counts_.ignored += dropped;
}

LinkAction LinkSession::Poll(link_game_host& host) {
    // Lines are read only while a game waits for a move: a refusal suspends the game, so the bad lines that
    // follow wait with the channel instead of bringing a refusal each.
    if (host.LinkMode() != ViewMode::game_running) return LinkAction::none;
    for (int taken = 0; taken < kLinesPerPoll; ++taken) {
        const std::optional<LinkAction> action = TakeLine(host);
        if (!action) break;
        if (*action != LinkAction::none) return *action;
    }
    return LinkAction::none;
}

std::optional<LinkAction> LinkSession::TakeLine(link_game_host& host) {
    piece_list shown{};
    host.LinkShownPieces(shown);
    move_word move = 0;
    int sign = kNoLinkSide;
    const LinkEvent event = ReceiveLinkMessage(shown, *channel_, move, sign);
    if (event == link_nothing) return std::nullopt;
    ++counts_.lines;
    const ViewMode mode = host.LinkMode();
    const int side = host.LinkSideToMove();
    // Legality is asked only of a move that may be made.
    const bool may_make = JudgeLinkEvent(mode, side, link_side_, event, sign, true) == LinkAction::make_move;
    const LinkAction action = JudgeLinkEvent(mode, side, link_side_, event, sign, may_make && host.LinkIsLegal(move));
    switch (action) {
    case LinkAction::make_move:
        ++counts_.made;
        host.LinkMakeMove(move);
        break;
    case LinkAction::refuse_out_of_turn:
        ++counts_.refused;
        host.LinkRefuse(kLinkOutOfTurnText);
        break;
    case LinkAction::refuse_illegal:
        ++counts_.refused;
        host.LinkRefuse(kLinkIllegalText);
        break;
    case LinkAction::link_side_resigns:
        host.LinkSideLoses(link_side_);
        break;
    case LinkAction::none:
        if (event == link_matta) DebugLog() << "link: 待った is not taken over the link" << std::endl;
        ++counts_.ignored;
        break;
    }
    return action;
}

void LinkSession::SendUserMove(const std::array<int, 2>& play_kinds, bool flipped, int mover, move_word move,
                               bool legal) {
    if (legal && SendsUserMove(true, play_kinds, flipped, mover, link_side_)) SendLinkMove(side_index(mover), *channel_, move);
}

void LinkSession::SendEngineMove(int mover, move_word move, bool legal) {
    if (legal && SendsEngineMove(true, mover, link_side_)) SendLinkMove(side_index(mover), *channel_, move);
}

void LinkSession::GameOver(int loser) {
    if (SendsToryo(true, loser, link_side_)) SendLinkCommand(*channel_, "%TORYO");
}
