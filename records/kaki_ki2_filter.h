#pragma once
// Reading the KI2 record format: a KIF header, then moves in Japanese notation with side marks and without
// origins (▲７六歩 △３四歩 ▲２六歩), several to a line. The system writes no KI2.
#include <string>
#include <string_view>

#include "records/kifu_filter.h"

class kifu_array;

class kaki_ki2_filter : public kifu_filter {
public:
    // Reads a KI2 text into the tree. False (with the line) when the header does not read, a line is neither
    // header, comment nor moves, or a move does not fit the position or is not legal.
    bool read(const std::string& text, kifu_tree& tree, kifu_node*& shown_out) override;
    // Write nothing: the system writes no KI2. Always true.
    bool write(std::string& text_out, const kifu_tree& tree, const kifu_node* node) override;
    bool write_position(std::string& text_out, const kifu_tree& tree, const kifu_node* node) override;
};

// Reads a KI2 text into a batch record; false as for the tree.
bool read_ki2_array(const std::string& text, kifu_array& array);
// Reads a KI2 file into a batch record; false when it does not open or does not read.
bool load_ki2_array(const std::string& path, kifu_array& array, bool prefer_utf8 = false);
// The token with "同" widened to "同　" and the other spellings made the notation writer's own ("王" "玉",
// "竜" "龍", "全" "成銀", "圭" "成桂", "杏" "成香"), each first occurrence once.
std::string normalize_ki2_token(std::string_view token);
// When generated holds find, whether token begins with generated with its first find replaced; false when
// generated does not hold find.
bool ki2_prefix_with_substitution(std::string_view generated, std::string_view token, std::string_view find,
                                  std::string_view replace);
