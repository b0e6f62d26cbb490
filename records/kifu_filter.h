#pragma once
// Record-format filters: one class per text format, reading a kifu_tree from text and writing one as text,
// with the file variants (CP932 on disk, UTF-8 in memory, LF in memory and CR LF on disk). Also the comment
// pieces the CSA and KIF filters share and the rule that finds the format of a text.
#include <string>
#include <string_view>
#include <vector>

class kifu_tree;
class kifu_node;

class kifu_filter {
public:
    virtual ~kifu_filter() = default;

    // Parses the text (UTF-8, lines separated by LF) into the tree, which is reset first. On success shown_out
    // receives the node to show; on failure the result is false, shown_out is left alone and error() says why.
    virtual bool read(const std::string& text, kifu_tree& tree, kifu_node*& shown_out) = 0;
    // Puts the whole record into text_out; the node is the one the display shows. Writers cannot fail.
    virtual bool write(std::string& text_out, const kifu_tree& tree, const kifu_node* node) = 0;
    // Puts a record of the position after the node's move into text_out (only CSA writes one).
    virtual bool write_position(std::string& text_out, const kifu_tree& tree, const kifu_node* node) = 0;

    // Reads a whole record file: decoded as CP932 (as UTF-8 first when prefer_utf8 is set or a CSA encoding
    // line names UTF-8), and once more in the other encoding when that text does not parse. False when the
    // file does not open or neither text parses.
    bool read_file(const std::string& path, kifu_tree& tree, kifu_node*& shown_out, bool prefer_utf8 = false);
    // Writes the record to a file as CP932 with CR LF line ends, through a temporary file and a rename. False
    // when the file cannot be written; an existing file is then left as it was.
    bool write_file(const std::string& path, const kifu_tree& tree, const kifu_node* node);
    // The same for write_position.
    bool write_position_file(const std::string& path, const kifu_tree& tree, const kifu_node* node);

    // Why the last read failed ("line 12: ..."); empty after a success.
    const std::string& error() const { return error_; }

protected:
    // Records a failure at a 1-based line (0: no line) and returns false.
    bool fail(int line, const std::string& why);
    // The start of every reading: no error, no names, no labels, the standard setup with the first player to
    // move.
    void begin_read(kifu_tree& tree);

private:
    std::string error_;
};

// Writes text (UTF-8, LF) to a record file as CP932 with CR LF, atomically; false when it cannot be written.
bool write_record_file(const std::string& path, const std::string& text);
// Reads a record file's bytes; false when it does not open.
bool read_record_bytes(const std::string& path, std::string& bytes);
// Reads a record file as text (decode_record_bytes, no retry); false when it does not open.
bool read_record_text(const std::string& path, std::string& text, bool prefer_utf8 = false);
// The text of a record file's bytes, marks stripped and CR LF turned into LF: decoded as UTF-8 when the bytes
// are (decode_record_text), else as CP932. With prefer_utf8 or a CSA line "'CSA encoding=UTF-8", UTF-8 unless
// the bytes are clean CP932 and no UTF-8.
std::string decode_record_bytes(std::string_view bytes, bool prefer_utf8 = false);

// Appends the escaped form of a comment piece: a backslash before every ">" and every backslash of its CP932
// bytes (so also after a character whose CP932 trail byte is a backslash, as 表, ソ, 十).
void escape_comment(std::string_view in, std::string& out);
// Appends the unescaped form: the exact inverse of escape_comment on its CP932 bytes.
void unescape_comment(std::string_view in, std::string& out);
// Appends the CR LF-separated pieces of text; a text ending with CR LF gives no empty last piece.
void split_crlf_lines(std::string_view text, std::vector<std::string>& lines_out);
// The pieces a writer gives a comment: as split_crlf_lines, with a bare LF (pasted text) also a line break.
std::vector<std::string> comment_lines(std::string_view comment);
// The words of the first start_tag ... end_tag block, split at single ASCII spaces; false without the block.
bool extract_tag_block(std::string_view text, std::string_view start_tag, std::string_view end_tag,
                       std::vector<std::string>& words_out);
// The whole text of the first start_tag ... end_tag block; false without the block.
bool extract_tag_block_csa(std::string_view text, std::string_view start_tag, std::string_view end_tag,
                           std::string& text_out);

// Cuts record text into lines at LF; a last piece without LF is a line when it is not empty.
std::vector<std::string> split_record_lines(std::string_view text);

// The formats a record text can have, in the order they are tried.
enum class kifu_format { none, csa, kif, ki2 };
// Reads a text of unknown format into the tree: as CSA, then KIF, then KI2; the first success wins. Returns
// the format read, kifu_format::none when no reader accepts the text.
kifu_format read_kifu_text(const std::string& text, kifu_tree& tree, kifu_node*& shown_out);
// The same for a file (each attempt through kifu_filter::read_file).
kifu_format read_kifu_file(const std::string& path, kifu_tree& tree, kifu_node*& shown_out);
