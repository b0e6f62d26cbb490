// The lessons we ship say what the board shows: every castle, attack, piece and move their text names is on the
// board at the move that says it. Reads data/lessons and data/dojo with the record reader and checks each claim on
// the engine's board.
#include "core/shogiban.h"
#include "platform/file_io.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

const std::string kData = HAYATEBAN_LESSON_DATA;

// ---- text ----

// The text cut into its UTF-8 characters.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::vector<std::string> sentences(const std::string& text) {
    std::vector<std::string> out(1);
    for (const std::string& c : characters(text)) {
        if (c == "\n" || c == "。") {
            if (!out.back().empty())
                out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    if (out.back().empty())
        out.pop_back();
    return out;
}

bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

bool has_any(const std::string& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return has(text, w); });
}

int index_in(const std::string& c, std::initializer_list<const char*> table) {
    int i = 0;
    for (const char* t : table) {
        if (c == t)
            return i;
        ++i;
    }
    return -1;
}

int file_digit(const std::string& c) { return index_in(c, {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"}); }
int rank_digit(const std::string& c) { return index_in(c, {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"}); }

// The piece names a lesson uses; the longest first.
struct piece_name {
    const char* text;
    int kind;
};
constexpr piece_name kPieceNames[] = {
    {"飛車", ROOK}, {"成銀", PRO_SILVER}, {"成桂", PRO_KNIGHT}, {"成香", PRO_LANCE}, {"玉", KING}, {"王", KING},
    {"飛", ROOK},   {"龍", DRAGON},       {"竜", DRAGON},       {"角", BISHOP},     {"馬", HORSE}, {"金", GOLD},
    {"銀", SILVER}, {"桂", KNIGHT},       {"香", LANCE},        {"歩", PAWN},
};

// The piece named at character i (its kind and length in characters), false when none.
bool piece_at(const std::vector<std::string>& c, std::size_t i, int& kind, std::size_t& length) {
    for (const piece_name& p : kPieceNames) {
        const std::vector<std::string> name = characters(p.text);
        if (i + name.size() <= c.size() && std::equal(name.begin(), name.end(), c.begin() + i)) {
            kind = p.kind;
            length = name.size();
            return true;
        }
    }
    return false;
}

// "▲７六歩", "△同銀", "▲５八金右": a move written in the text.
struct move_mention {
    int side;    // FIRST for ▲, SECOND for △
    int square;  // 0 for 同
    int kind;    // the kind before the move (成 written after it)
    std::size_t begin, end;  // characters
    std::string verb;        // the character after "と", when the notation is followed by one
};

std::vector<move_mention> moves_in(const std::vector<std::string>& c) {
    std::vector<move_mention> out;
    for (std::size_t i = 0; i + 2 < c.size(); ++i) {
        if (c[i] != "▲" && c[i] != "△")
            continue;
        move_mention m{c[i] == "▲" ? FIRST : SECOND, 0, 0, i, 0, ""};
        std::size_t j = i + 1;
        if (c[j] == "同") {
            ++j;
            if (j < c.size() && (c[j] == "　" || c[j] == " "))
                ++j;
        } else if (j + 1 < c.size() && file_digit(c[j]) > 0 && rank_digit(c[j + 1]) > 0) {
            m.square = make_square(file_digit(c[j]), rank_digit(c[j + 1]));
            j += 2;
        } else {
            continue;
        }
        std::size_t length = 0;
        if (!piece_at(c, j, m.kind, length))
            continue;
        j += length;
        while (j < c.size() && index_in(c[j], {"成", "不", "打", "右", "左", "上", "引", "寄", "直", "行", "入"}) >= 0)
            ++j;
        m.end = j;
        if (j + 1 < c.size() && c[j] == "と")
            m.verb = c[j + 1];
        out.push_back(m);
    }
    return out;
}

// "２八の飛車": a piece named on a square.
struct square_mention {
    int square;
    int kind;
};

std::vector<square_mention> squares_in(const std::vector<std::string>& c) {
    std::vector<square_mention> out;
    for (std::size_t i = 0; i + 3 < c.size(); ++i) {
        if (file_digit(c[i]) <= 0 || rank_digit(c[i + 1]) <= 0 || c[i + 2] != "の")
            continue;
        if (i > 0 && (c[i - 1] == "▲" || c[i - 1] == "△"))
            continue;
        int kind = 0;
        std::size_t length = 0;
        if (piece_at(c, i + 3, kind, length))
            out.push_back({make_square(file_digit(c[i]), rank_digit(c[i + 1])), kind});
    }
    return out;
}

// The sentence without the names it quotes (［定跡道場の題］, 「戦法の名」): a name claims nothing.
std::string without_names(const std::vector<std::string>& c) {
    std::string out;
    int depth = 0;
    for (const std::string& ch : c) {
        if (ch == "［" || ch == "「")
            ++depth;
        else if ((ch == "］" || ch == "」") && depth > 0)
            --depth;
        else if (depth == 0)
            out += ch;
    }
    return out;
}

// ---- the board ----

struct position {
    shogiban board;
    move_word last = 0;  // the move that led here, 0 at the start
    int previous_to = 0; // the to-square of the move before that one
};

// The position after a node, replayed from the record's start.
bool position_after(const kifu_tree& record, const kifu_node* node, position& out) {
    std::vector<const kifu_node*> path;
    for (const kifu_node* n = node; n && n != &record.root(); n = n->prev())
        path.push_back(n);
    if (!record.set_up_board(out.board))
        return false;
    out.last = out.previous_to = 0;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if ((*it)->kind != node_move)
            continue;
        const move_word m = (*it)->engine_move();
        if (!out.board.is_legal(m))
            return false;
        out.previous_to = out.last ? move_to(out.last) : 0;
        out.board.move(m, false);
        out.last = m;
    }
    return true;
}

const std::vector<int> kBoardSquares = [] {
    std::vector<int> out;
    for (int rank = 1; rank <= 9; ++rank)
        for (int file = 1; file <= 9; ++file)
            out.push_back(make_square(file, rank));
    return out;
}();

int owner_at(const shogiban& b, int sq) { return b.occupant(sq) == 1 ? FIRST : b.occupant(sq) == 2 ? SECOND : 1; }

// True when the piece on `from` reaches `to` at once (a slider with nothing between).
bool attacks(const shogiban& b, int from, int to) {
    const int side = owner_at(b, from);
    if (side == 1)
        return false;
    const std::uint32_t head = shogiban::list_head(to, side);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next)
        if (b.entry(e).direct() && static_cast<int>(b.entry(e).attacker) == from)
            return true;
    return false;
}

bool same_kind(int named, int on_board) {
    // "飛車" and "角" name the promoted pieces too when the text does not tell them apart.
    return named == on_board || (named == ROOK && on_board == DRAGON) || (named == BISHOP && on_board == HORSE);
}

// ---- castles ----

struct castle_shape {
    const char* name;
    int king;                          // the first player's king square
    std::vector<std::pair<int, int>> guards;  // kind, square
};

int sq(int file, int rank) { return make_square(file, rank); }

// The castles the lessons name, from the first player's side; the second player's are the same turned round.
// A name can have several shapes (the rook's side decides where a 穴熊 stands).
const std::vector<castle_shape>& castle_shapes() {
    static const std::vector<castle_shape> shapes = {
        {"矢倉", sq(8, 8), {{SILVER, sq(7, 7)}, {GOLD, sq(7, 8)}, {GOLD, sq(6, 7)}}},
        {"舟囲い", sq(7, 8), {{GOLD, sq(6, 9)}, {GOLD, sq(5, 8)}}},
        {"高美濃", sq(2, 8), {{SILVER, sq(3, 8)}, {GOLD, sq(4, 9)}, {GOLD, sq(4, 7)}}},
        {"銀冠", sq(2, 8), {{SILVER, sq(2, 7)}, {GOLD, sq(3, 8)}}},
        {"美濃", sq(2, 8), {{SILVER, sq(3, 8)}, {GOLD, sq(4, 9)}}},
        {"穴熊", sq(9, 9), {{LANCE, sq(9, 8)}, {SILVER, sq(8, 8)}}},
        {"穴熊", sq(1, 9), {{LANCE, sq(1, 8)}, {SILVER, sq(2, 8)}}},
        {"中住まい", sq(5, 8), {{GOLD, sq(3, 8)}, {GOLD, sq(7, 8)}}},
    };
    return shapes;
}

int turned(int square, int side) { return side == FIRST ? square : mirror_square(square); }

enum class castle_part { whole, king, guards };

// True when one side has the part of the castle: its king inside, its guards in place, or both.
bool has_castle(const shogiban& b, const std::string& name, castle_part part) {
    for (const castle_shape& s : castle_shapes()) {
        if (name != s.name)
            continue;
        for (int side : {FIRST, SECOND}) {
            const int occupant = side == FIRST ? 1 : 2;
            bool all = part == castle_part::guards || b.king_square(side) == turned(s.king, side);
            if (part != castle_part::king)
                for (const auto& [kind, square] : s.guards)
                    all = all && b.occupant(turned(square, side)) == occupant && b.kind_at(turned(square, side)) == kind;
            if (all)
                return true;
        }
    }
    return false;
}

// The castle a sentence names ("高美濃" before "美濃"), empty when none.
std::string castle_named(const std::string& sentence) {
    for (const char* name : {"矢倉", "舟囲い", "高美濃", "銀冠", "美濃", "穴熊", "中住まい"})
        if (has(sentence, name))
            return name;
    return "";
}

// ---- the check ----

struct lesson_text {
    std::string where;
    const kifu_tree* record;
    const kifu_node* node;  // the node whose position the text speaks of
    std::string text;
};

// What one node's text claims and the board does not show; one line a fault.
std::vector<std::string> check_text(const lesson_text& t, const position& here, const position* before,
                                    const std::set<std::string>& later) {
    std::vector<std::string> faults;
    const auto fault = [&](const std::string& sentence, const std::string& why) {
        faults.push_back(t.where + ": 「" + sentence + "」: " + why);
    };
    const shogiban& b = here.board;
    bool first_sentence = true;
    for (const std::string& s : sentences(t.text)) {
        const std::vector<std::string> c = characters(s);
        // An internal marker: a bracketed word alone.
        if (!c.empty() && c.front() == "［" && c.back() == "］")
            fault(s, "a marker, not text");

        // A piece named on a square stands there.
        for (const square_mention& m : squares_in(c))
            if (!(b.occupant(m.square) == 1 || b.occupant(m.square) == 2) || !same_kind(m.kind, b.kind_at(m.square)))
                fault(s, "no such piece on " + std::to_string(file_of(m.square)) + std::to_string(rank_of(m.square)));

        // A comment that opens with a move speaks of the move just made, and its verb fits that move.
        const std::vector<move_mention> moves = moves_in(c);
        std::size_t lead = 0;
        while (lead < c.size() && (c[lead] == "○" || c[lead] == "◇" || c[lead] == "×" || c[lead] == "　"))
            ++lead;
        // "▲２四歩を防ぐため", "△８五歩と伸ばされたら": a move the text only supposes.
        const auto supposed = [&](const move_mention& m) {
            if (m.end >= c.size() || (c[m.end] != "で" && c[m.end] != "と"))
                return true;
            std::string clause;
            for (std::size_t i = m.end; i < c.size() && c[i] != "、"; ++i)
                clause += c[i];
            return has_any(clause, {"たら", "ても", "れば", "には", "ると"});
        };
        if (first_sentence && here.last && !moves.empty() && moves.front().begin == lead && !supposed(moves.front())) {
            const move_mention& m = moves.front();
            const move_word last = here.last;
            const int mover = side_word(1 - side_index(b.side()));
            const int to = move_to(last);
            const int kind_before = is_drop(last) ? move_kind(last) : b.kind_at(to) - (move_promotes(last) ? 1 : 0);
            const int square = m.square ? m.square : here.previous_to;
            if (m.side != mover || square != to || !same_kind(m.kind, kind_before)) {
                fault(s, "opens with a move other than the one just made");
            } else if (!m.verb.empty() && !is_drop(last)) {
                const int forward = (rank_of(move_from(last)) - rank_of(to)) * (mover == FIRST ? 1 : -1);
                if ((m.verb == "引" && forward >= 0) || (m.verb == "上" && forward <= 0) || (m.verb == "寄" && forward != 0))
                    fault(s, "the verb 「" + m.verb + "」 does not fit the move");
            }
        }
        first_sentence = false;

        // "Aに当たっているB": a piece of kind A attacks one of kind B, before or after the move. "AがXYのBをにらむ":
        // a piece of kind A attacks the named square.
        const bool hits = has(s, "に当た"), eyes = has(s, "をにら");
        if (hits || eyes) {
            std::vector<bool> in_move(c.size(), false);
            for (const move_mention& m : moves)
                for (std::size_t i = m.begin; i < m.end; ++i)
                    in_move[i] = true;
            // The kinds named outside move notations, and which of them stands before the verb's particle.
            std::vector<int> others;
            int marked = 0;
            for (std::size_t i = 0; i < c.size(); ++i) {
                int kind = 0;
                std::size_t length = 0;
                if (in_move[i] || !piece_at(c, i, kind, length))
                    continue;
                const std::size_t after = i + length;
                const bool before_verb = after + 1 < c.size() && ((hits && c[after] == "に" && c[after + 1] == "当") ||
                                                                   (eyes && c[after] == "を" && c[after + 1] == "に"));
                if (before_verb && !marked)
                    marked = kind;
                else
                    others.push_back(kind);
                i = after - 1;
            }
            const std::vector<square_mention> targets = squares_in(c);
            const auto hit = [&](const shogiban& board) {
                for (int from : kBoardSquares)
                    for (int to : kBoardSquares) {
                        if (owner_at(board, from) == 1 || owner_at(board, to) == 1 ||
                            owner_at(board, to) == owner_at(board, from) || !attacks(board, from, to))
                            continue;
                        const int attacker = board.kind_at(from), target = board.kind_at(to);
                        for (int other : others) {
                            // に当たる: the marked kind attacks; をにらむ: the marked kind (on its square) is attacked.
                            if (hits && same_kind(marked, attacker) && same_kind(other, target))
                                return true;
                            if (eyes && same_kind(other, attacker) && same_kind(marked, target) &&
                                std::any_of(targets.begin(), targets.end(),
                                            [&](const square_mention& m) { return m.square == to; }))
                                return true;
                        }
                    }
                return false;
            };
            if (marked && !others.empty() && !hit(b) && !(before && hit(before->board)))
                fault(s, "no such attack on the board");
        }

        // A castle named as standing is on the board: completed here, entered here (the king), its frame built here
        // (the guards), otherwise here or later in the line. Plans and alternatives claim nothing.
        const std::string castle = castle_named(without_names(c));
        if (!castle.empty() &&
            !has_any(s, {"目指", "準備", "見えて", "手順です", "別の戦い", "こともでき", "にするなら", "もあります",
                         "発展させる", "壁", "出だし", "前の", "駒組み"})) {
            const bool frame_only = has(s, "骨格");
            const bool entered = has_any(s, {"入りました", "入った"});
            const bool complete = has_any(s, {"完成", "できました", "ができます"});
            bool shown = false;
            if (frame_only)
                shown = has_castle(b, castle, castle_part::guards);
            else if (entered)
                shown = has_castle(b, castle, castle_part::king);
            else if (complete)
                shown = has_castle(b, castle, castle_part::whole);
            else
                shown = later.count(castle) > 0;
            if (!shown)
                fault(s, "no " + castle + " on the board" + (frame_only || entered || complete ? "" : " here or later"));
        }
    }
    return faults;
}

// The castles that stand, whole, at a node or later along its line.
std::set<std::string> castles_from(const kifu_tree& record, const kifu_node* node) {
    std::set<std::string> out;
    position p;
    if (!position_after(record, node, p))
        return out;
    for (;;) {
        for (const castle_shape& s : castle_shapes())
            if (has_castle(p.board, s.name, castle_part::whole))
                out.insert(s.name);
        node = node->next();
        if (!node || node->kind != node_move)
            return out;
        p.board.move(node->engine_move(), false);
    }
}

bool read_record(const std::string& path, kifu_tree& record) {
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    return filter.read_file(path, record, shown);
}

// Every node with text in a lesson file, main line and variations.
void collect(const kifu_node* node, std::vector<const kifu_node*>& out) {
    if (!node->comment.empty())
        out.push_back(node);
    for (const kifu_node* child : node->children())
        if (child->prev() == node)
            collect(child, out);
}

std::vector<std::string> files_in(const std::string& folder, const char* extension) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == extension)
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Each rule on a two-move record: the text at the last move, and whether the check finds a fault.
TEST(LessonClaims, EachKindOfClaimIsCheckedOnTheBoard) {
    struct row {
        const char* what;
        const char* text;
        bool fault;
    } rows[] = {
        {"the move just made, its verb right", "△３四歩と突いて角道を開けます。", false},
        {"another move than the one made", "△８四歩と突いて飛車先を伸ばします。", true},
        {"a verb that does not fit the move", "△３四歩と引きます。", true},
        {"a supposed move", "▲２二角成と取られたら、△同銀と取り返します。", false},
        {"a piece where it stands", "２八の飛車は動きません。", false},
        {"a piece where it does not stand", "２八の角は動きません。", true},
        {"an attack the board shows", "角に当たっている角を交換できます。", false},
        {"an attack the board does not show", "飛車に当たっている角を逃げます。", true},
        {"a castle claimed complete", "矢倉囲いの完成です。", true},
        {"a castle only aimed at", "矢倉囲いを目指します。", false},
        {"a castle in a quoted name", "定跡道場［矢倉・矢倉の駒組み］の第1問です。", false},
        {"an internal marker", "［定跡道場の局面］", true},
    };
    for (const row& r : rows) {
        const std::string kif = std::string("手合割：平手\n手数----指手---------消費時間--\n   1 ７六歩(77)\n   2 ３四歩(33)\n*") +
                                r.text + "\n";
        kifu_tree record;
        kifu_node* shown = nullptr;
        kaki_kifu_filter filter;
        ASSERT_TRUE(filter.read(kif, record, shown)) << r.what;
        const kifu_node* node = record.root().line_end();
        position here, before;
        ASSERT_TRUE(position_after(record, node, here) && position_after(record, node->prev(), before));
        const std::vector<std::string> faults =
            check_text({"case", &record, node, node->comment}, here, &before, castles_from(record, node));
        EXPECT_EQ(!faults.empty(), r.fault) << r.what << (faults.empty() ? "" : ": " + faults.front());
    }
}

TEST(LessonClaims, EveryLessonSaysWhatItsBoardShows) {
    const std::vector<std::string> files = files_in(kData + "lessons", ".kif");
    ASSERT_GE(files.size(), 40u);
    std::vector<std::string> faults;
    for (const std::string& file : files) {
        kifu_tree record;
        ASSERT_TRUE(read_record(kData + "lessons/" + file, record)) << file;
        position end;
        ASSERT_TRUE(position_after(record, record.root().line_end(), end)) << file;
        std::vector<const kifu_node*> nodes;
        collect(&record.root(), nodes);
        for (const kifu_node* node : nodes) {
            position here, before;
            ASSERT_TRUE(position_after(record, node, here)) << file;
            const bool has_before = node != &record.root() && position_after(record, node->prev(), before);
            // The text at the start describes the whole lesson: what it names stands at the main line's end.
            const bool opening = node == &record.root();
            lesson_text t{file + (opening ? " (start)" : " move " + std::to_string(here.board.ply())), &record, node,
                          node->comment};
            for (const std::string& f :
                 check_text(t, opening ? end : here, has_before ? &before : nullptr, castles_from(record, node)))
                faults.push_back(f);
        }
    }
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
}

TEST(LessonClaims, EveryDojoExplanationSaysWhatItsPositionShows) {
    const std::vector<std::string> files = files_in(kData + "dojo", ".kif");
    ASSERT_GE(files.size(), 100u);
    std::vector<std::string> faults;
    for (const std::string& file : files) {
        kifu_tree record;
        ASSERT_TRUE(read_record(kData + "dojo/" + file, record)) << file;
        position end;
        ASSERT_TRUE(position_after(record, record.root().line_end(), end)) << file;
        std::string text;
        ASSERT_TRUE(read_whole_file(kData + "dojo/" + file.substr(0, file.size() - 4) + ".txt", text)) << file;
        // The explanation describes the position, not the move that led to it.
        end.last = 0;
        for (const std::string& f : check_text({file, &record, record.root().line_end(), text}, end, nullptr,
                                                      castles_from(record, record.root().line_end())))
            faults.push_back(f);
    }
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
}

}  // namespace
