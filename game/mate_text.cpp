#include "game/mate_text.h"

#include "core/shogiban.h"
#include "platform/text_encoding.h"
#include "records/notation.h"

std::vector<std::string> mate_move_texts(shogiban& board, const std::vector<move_word>& line, int attacker) {
    std::vector<std::string> texts;
    const bool pass = board.side() != attacker;
    if (pass) board.move(0, true);
    move_word previous = 0;
    for (const move_word m : line) {
        texts.push_back(move_to_ki2_text(m, board, previous));
        board.move(m, true);
        previous = m;
    }
    for (std::size_t i = 0; i < line.size(); ++i) board.undo(true);
    if (pass) board.undo(true);
    return texts;
}

namespace {

const std::string full_space = "　";

// The 2-byte units of a text by its CP932 width (an odd final byte is one unit) and, of them, those that are
// neither a full-width digit 1..9 nor a full-width space, which are narrower in the dialog's font.
void count_units(const std::string& text, int& units, int& wide) {
    units = (sjis_width(text) + 1) / 2;
    int narrow = 0;
    for (const char* narrow_text : {"１", "２", "３", "４", "５", "６", "７", "８", "９", "　"}) {
        const std::string_view needle(narrow_text);
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
            ++narrow;
    }
    wide = units - narrow;
}

void append_times(std::string& out, const std::string& piece, int n) {
    for (int i = 0; i < n; ++i) out += piece;
}

}  // namespace

std::string mate_text(const std::vector<std::string>& texts, int attacker) {
    std::string out;
    int column = side_index(attacker);
    if (column == 1) append_times(out, "　 ", 7);
    for (const std::string& text : texts) {
        out += text;
        if (column % 2 == 1) {
            out += full_space;
            out += "\n";
        } else {
            int units = 0;
            int wide = 0;
            count_units(text, units, wide);
            append_times(out, full_space, 7 - units);
            append_times(out, " ", 7 - wide);
        }
        ++column;
    }
    return out;
}
