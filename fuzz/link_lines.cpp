// The remote link's received bytes: cut into lines by the framer in the blocks a socket hands over, read against
// the start position and judged by the link's rules on both turns, for a link on either side. A move the rules
// make is legal, carries the link side's sign and comes on its turn.
#include "core/types.h"
#include "fuzz_support.h"
#include "game/haya_sio.h"
#include "game/link_lines.h"
#include "game/link_referee.h"
#include "platform/debug_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ClearDebugLog();  // the log keeps every received line; nothing reads it here
    MemorySio sio;
    sio.open("");
    sio.read_block = 1 + size % 97;
    sio.Deliver(fuzz_bytes(data, size));
    const piece_list& shown = start_position();
    // Each poll reads at least one block or takes a line, so this ends.
    for (std::size_t polls = 0; polls <= 2 * size + 2; ++polls) {
        move_word move = 0;
        int sign = 0;
        const LinkEvent event = ReceiveLinkMessage(shown, sio, move, sign);
        if (event == link_nothing) {
            if (sio.Unread() == 0 || !sio.is_open()) break;  // all read, or a line over the limit closed it
            continue;
        }
        FUZZ_CHECK(event == link_move || event == link_unreadable || event == link_bad_move || (event >= link_toryo && event <= link_other_line));
        for (int to_move : {FIRST, SECOND})
            for (int link : {FIRST, SECOND, kNoLinkSide}) {
                const bool legal = event == link_move && LinkMoveIsLegal(shown, to_move, move);
                const LinkAction action = JudgeLinkEvent(ViewMode::game_running, to_move, link, event, sign, legal);
                if (action == LinkAction::make_move)
                    FUZZ_CHECK(event == link_move && to_move == link && sign == link && legal);
                if (action == LinkAction::link_side_resigns) FUZZ_CHECK(event == link_toryo && link != kNoLinkSide);
            }
    }
    // Every complete line was taken: only a partial line (no line feed yet) may be left, unless a line over the
    // limit closed the link; the channel never holds more than that limit.
    FUZZ_CHECK(!sio.is_open() || (sio.Unread() == 0 && sio.poll() == 0));
    FUZZ_CHECK(sio.Held() <= LinkLineFramer::kMaxLine + HayaSio::kReadBlock);
    return 0;
}
