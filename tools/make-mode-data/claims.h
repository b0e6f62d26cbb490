#pragma once
// The claim checker: every sentence our writers put before a student names moves and says what they do ("the
// only escape", "a fork", "takes back" ...). Each kind of claim is tested here on the board it speaks of, with
// the move generator and the df-pn mate solver; judgements of value (the engines' swing, the reply that refutes)
// are tested by the remaking scripts with two engines, the board facts of them here.
#include <array>
#include <string>
#include <vector>

#include "core/types.h"

class shogiban;
class mate_table;
class kifu_tree;

enum claim_kind : int {
    CLAIM_ONLY_ESCAPE,     // 「△…と逃げる一手」: the reply is the only legal move
    CLAIM_INTERPOSITION,   // 「合駒をするしかありません」: every legal reply interposes
    CLAIM_MATED,           // 「詰んでおり」「で詰みです」: no legal reply
    CLAIM_UNSTOPPABLE,     // 「受けのない詰めろ」: every reply still mated
    CLAIM_THREAT,          // 「詰めろ」 made, or 「詰めろを防ぎ」 met
    CLAIM_RECAPTURE,       // 「取り返して」: the move before took a piece on that square
    CLAIM_CAPTURE,         // 「…を取って」: the move takes the piece named
    CLAIM_CHECK,           // 「王手」「両王手」「開き王手」
    CLAIM_ATTACK,          // 「…に当て」「…取りをかけ」「…を狙います」: the moved piece attacks the piece named
    CLAIM_FORK,            // 「両取り」: the moved piece attacks two pieces
    CLAIM_PIN,             // 「ピン」「釘付け」「串刺し」: two enemy pieces on the moved slider's line
    CLAIM_PAWN_TESUJI,     // 「叩きの歩」「合わせの歩」「垂れ歩」「突き捨て」
    CLAIM_CASTLE,          // 「囲いを固める」「金銀の囲いの中へ」: gold and silver beside the king
    CLAIM_REPLY,           // 「…には△…と返されます」: the reply is a legal answer to the other move
    CLAIM_SWING,           // values and their words: the sign matches the side named, the gap is the difference
    CLAIM_KINDS
};

const char* claim_name(claim_kind kind);

struct claim_verdict {
    claim_kind kind;
    bool holds;
    std::string why;  // what the board shows against it
    int sentence = -1;  // which sentence of a comment made it
};

// The claims of one sentence about `move` played from `board` (its history gives the move before), `reply` the
// move the sentence names after it (0 when none). `board` comes back unchanged.
std::vector<claim_verdict> check_move_sentence(shogiban& board, move_word move, move_word reply,
                                               const std::string& sentence, mate_table& table);

// The claims of a value sentence (no move needed): standing words against the sign of their value, the stated
// gap against the two values.
std::vector<claim_verdict> check_value_sentence(const std::string& sentence);

// A comment of a record checked sentence by sentence. The comment stands at ply `ply` of the main line `line`
// (0 the start position, `start` the board there); a sentence's moves are found among the line's moves near that
// ply, the legal moves there (another move) and the replies to the move named before. Returns the verdicts; a
// sentence whose move cannot be found is reported as a failed claim of the kind it makes.
std::vector<claim_verdict> check_comment(const shogiban& start, const std::vector<move_word>& line, int ply,
                                         const std::string& comment, mate_table& table);

// Counts of a run: for each kind, claims checked, true, rewritten and dropped.
struct claim_log {
    std::array<std::array<int, 4>, CLAIM_KINDS> counts{};
    void add(const std::vector<claim_verdict>& verdicts);
    void rewritten(claim_kind kind) { ++counts[kind][2]; }
    void dropped(claim_kind kind) { ++counts[kind][3]; }
    std::string text() const;
};

// The comment without the sentences whose claims fail (each counted dropped in `log`, the rest checked).
std::string keep_true_sentences(const shogiban& start, const std::vector<move_word>& line, int ply,
                                const std::string& comment, mate_table& table, claim_log& log);

// The run's log of the writers (make-mode-data): what the generated sentences claimed, which were true and which
// were rewritten or dropped.
claim_log& writer_claim_log();
