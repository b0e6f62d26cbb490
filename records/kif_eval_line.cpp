#include "records/kif_eval_line.h"

#include <string_view>
#include <vector>

#include "platform/string_utils.h"
#include "records/kifu_filter.h"

namespace {

// The heads of the two evaluation lines and the word before the line of moves.
constexpr std::string_view kHeads[2] = {"*評価値 ", "*解析 評価値 "};
constexpr std::string_view kLineWord = "読み筋";

// Whether a word is a whole decimal integer with an optional sign.
bool is_integer(std::string_view word) {
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.remove_prefix(1);
    if (word.empty()) return false;
    for (const char c : word)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string kif_eval_comment(int which, const kifu_eval& eval) {
    std::string text(kHeads[which == 0 ? 0 : 1]);
    text += std::to_string(eval.value);
    if (!eval.pv.empty()) {
        text += " ";
        text += kLineWord;
        for (const std::string& m : eval.pv) text += " " + m;
    }
    return text;
}

int kif_eval_of_comment(const std::string& text, kifu_eval& eval) {
    for (int which = 0; which < 2; ++which) {
        if (!text.starts_with(kHeads[which])) continue;
        std::vector<std::string> words;
        SplitStringBy(text.substr(kHeads[which].size()), " ", words);
        // Words that are no value and line are the user's own comment.
        if (words.empty() || !is_integer(words[0]) || (words.size() > 1 && words[1] != kLineWord)) return -1;
        eval.value = LeadingInt(words[0]);
        eval.pv.assign(words.begin() + (words.size() > 1 ? 2 : 1), words.end());
        return which;
    }
    std::vector<std::string> words;
    for (int which = 0; which < 2; ++which) {
        words.clear();
        if (extract_tag_block(text, which == 0 ? "<fight>" : "<analyze>", which == 0 ? "</fight>" : "</analyze>", words)) {
            // A block without a word changes nothing, and the text is no comment either.
            if (words.empty()) return 2;
            eval.value = LeadingInt(words[0]);
            eval.pv.assign(words.begin() + 1, words.end());
            return which;
        }
    }
    return -1;
}
