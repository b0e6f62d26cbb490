// The explanations the build lays out, read as a student meets them: no sentence may stand in more than a tenth
// of a mode's answers (the mate problems of the books, the mate battle's, the next-move battle's, the opening
// quiz's), so each answer says what its own position turns on. Each mode also names its ideas: sacrifices and
// interpositions in the mates, forks, pins and pawn tesuji in the next-move answers. The opening quiz teaches
// openings, not captures: at most a third of its answers take the piece the opponent just moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/types.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_filter.h"
#include "records/kifu_tree.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = HAYATEBAN_PROGRAM_FOLDER;

// The records of a folder (and its subfolders) with the ".kif" extension, sorted.
std::vector<std::string> kif_files(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".kif")
            out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The record of a laid-out file (an empty one, the failure recorded, where it cannot be read).
void read_kif(const std::string& path, kifu_tree& tree) {
    std::string text;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    EXPECT_TRUE(read_record_text(path, text) && filter.read(text, tree, shown)) << path;
}

// The explanation of each record of a mode, picked from the record by `pick`.
std::vector<std::string> explanations(const std::vector<std::string>& files,
                                      const std::function<std::string(const kifu_tree&)>& pick) {
    std::vector<std::string> out;
    for (const std::string& path : files) {
        kifu_tree tree;
        read_kif(path, tree);
        out.push_back(pick(tree));
    }
    return out;
}

std::vector<std::string> sentences(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n') {
            if (!current.empty())
                out.push_back(current);
            current.clear();
            continue;
        }
        current += text[i];
        if (current.size() >= 3 && current.compare(current.size() - 3, 3, "。") == 0) {
            out.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

// The sentence standing in the most answers, and in how many.
std::pair<std::string, int> most_shared(const std::vector<std::string>& answers) {
    std::map<std::string, int> count;
    for (const std::string& a : answers) {
        const std::vector<std::string> s = sentences(a);
        for (const std::string& one : std::set<std::string>(s.begin(), s.end()))
            ++count[one];
    }
    std::pair<std::string, int> top{"", 0};
    for (const auto& [s, n] : count)
        if (n > top.second)
            top = {s, n};
    return top;
}

int containing(const std::vector<std::string>& answers, const std::string& word) {
    return static_cast<int>(std::count_if(answers.begin(), answers.end(),
                                          [&](const std::string& a) { return a.find(word) != std::string::npos; }));
}

std::string root_comment(const kifu_tree& t) { return t.root().comment; }
std::string first_move_comment(const kifu_tree& t) { return t.root().next() ? t.root().next()->comment : ""; }
std::string last_move_comment(const kifu_tree& t) {
    const kifu_node* n = &t.root();
    while (n->next())
        n = n->next();
    return n->comment;
}

struct mode {
    const char* name;
    std::vector<std::string> files;
    std::function<std::string(const kifu_tree&)> pick;
    std::vector<const char*> ideas;  // words each of which some answers of the mode must use
    std::size_t least = 100;         // answers the mode holds at least
};

TEST(explanation_share, NoSentenceStandsInMoreThanATenthOfAModesAnswers) {
    std::vector<std::string> books;
    for (const auto& e : fs::directory_iterator(kProgram + "books"))
        for (const std::string& f : kif_files(e.path() / "kif"))
            books.push_back(f);
    const std::vector<mode> modes{
        {"book mates", books, root_comment, {"捨て駒", "合駒", "開き王手", "両王手", "逃げ道", "成らない"}},
        {"mate battle", kif_files(kProgram + "tsumebattle"), root_comment, {"捨て駒", "逃げ道"}},
        // Only the problems both outside engines confirm.
        {"next-move battle", kif_files(kProgram + "ittebattle"), first_move_comment,
         {"両取り", "駒得", "詰めろ", "守ります", "と返されます"}, 240},
        // The quiz: the lessons' standard moves, the others both outside engines put as close called 有力.
        {"opening quiz", kif_files(kProgram + "josekitsugi"), last_move_comment, {"取り返す", "と返され", "も有力です"}, 150},
    };
    for (const mode& m : modes) {
        const std::vector<std::string> answers = explanations(m.files, m.pick);
        ASSERT_GE(answers.size(), m.least) << m.name;
        const auto [sentence, n] = most_shared(answers);
        EXPECT_LE(n * 10, static_cast<int>(answers.size()))
            << m.name << ": \"" << sentence << "\" stands in " << n << " of " << answers.size() << " answers";
        EXPECT_EQ(std::count(answers.begin(), answers.end(), std::string()), 0) << m.name << ": an empty answer";
        for (const char* idea : m.ideas)
            EXPECT_GT(containing(answers, idea), 0) << m.name << " never names " << idea;
    }
}

// An answer onto the square of the move before it takes the piece that move put there: a recapture, or a pushed
// or dropped pawn taken.
TEST(explanation_share, AtMostAThirdOfTheOpeningQuizTakesThePieceJustMoved) {
    const std::vector<std::string> files = kif_files(kProgram + "josekitsugi");
    ASSERT_FALSE(files.empty());
    int taking = 0;
    for (const std::string& path : files) {
        kifu_tree tree;
        read_kif(path, tree);
        std::vector<move_word> moves;
        for (const kifu_node* n = tree.root().next(); n; n = n->next())
            moves.push_back(n->engine_move());
        ASSERT_GE(moves.size(), 2u) << path;
        taking += move_to(moves.back()) == move_to(moves[moves.size() - 2]);
    }
    EXPECT_LE(taking * 3, static_cast<int>(files.size()))
        << taking << " of " << files.size() << " answers take the piece just moved";
}

} // namespace
