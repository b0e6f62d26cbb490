#pragma once
// The game-record database: which record files hold a given position. A pair of files with one base path:
// "<base>.hbd", a hash table on disk from position signatures to chains of occurrences, and "<base>.hbs", the
// record files' paths relative to the database's folder, one CP932 line (CR LF) each after "HBSDB 1".
//
// A writable database is worked on in memory and written back whole (temporary file and rename) when it is
// created and when it is closed; a read-only one is read from its files as it is asked.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/kifu_position.h"

class kifu_tree;

class kifu_db {
public:
    // The slot count of the databases build_kifu_db makes.
    static constexpr std::uint32_t default_slot_count = 100000;
    // Sizes of the index file's parts.
    static constexpr std::uint32_t header_size = 60;
    static constexpr std::uint32_t entry_size = 64;
    static constexpr std::uint32_t block_size = 8;

    // The header as stored at offset 0 of the index file (all words little-endian).
    struct header {
        char magic[4] = {'H', 'B', 'D', 'B'};
        std::uint32_t version = 1;
        std::uint32_t slot_count = 0;
        std::uint32_t free_entry = 0;  // first free 64-byte entry, 0 none
        std::uint32_t free_block = 0;  // first free 8-byte block, 0 none
        std::uint32_t entry_count = 0;
        std::uint32_t occurrence_count = 0;
        std::array<std::uint8_t, 32> reserved{};  // kept as read
    };

    // A closed database: empty paths, header "HBDB", version 1, all other fields 0.
    kifu_db();
    // Closes the database (writing a writable one back; a failure then goes unreported).
    ~kifu_db();
    kifu_db(const kifu_db&) = delete;
    kifu_db& operator=(const kifu_db&) = delete;

    // Creates an empty database of slot_count slots at base + ".hbd" / ".hbs", replacing any that exists, and
    // keeps it open for writing. False when a database is already open (it stays open), and, with nothing
    // open, when the slot count is 0 or too large or a file cannot be written.
    bool create(const std::string& base, std::uint32_t slot_count);
    // Opens the database at base for writing (mode 1) or reading (any other mode). False when one is already
    // open (it stays open), and, with nothing open, when a file does not open, the header's version is not 1,
    // its slot table does not fit in the file, the data file's first line is not exactly "HBSDB 1", or (for
    // writing) a chain is broken or reaches into the slot table or a record of another chain. A free list that
    // is not sound is forgotten (its space stays unused).
    bool open(const std::string& base, int mode);
    // Closes the database; a writable one that changed is written back, data file first, each file replaced
    // whole or left as it was. False when that write fails; true otherwise, also when nothing is open.
    bool close();
    // True while a database is open.
    bool is_open() const { return index_ != nullptr; }

    // Reads a record file by its extension and adds the position after every move reachable through primary
    // parents (not the start position) under the file's path relative to base_folder. False when the file does
    // not read or the database is not open for writing or cannot take a position; a position already listed
    // for the file is not a failure.
    bool add_record_file(const std::string& record_path, const std::string& base_folder);
    // Lists the position under the record name (a new name gets a new data line). False when it is already
    // listed for the name, the database is not open for writing, or a read or write fails.
    bool add_position(const kifu_position& position, const std::string& name);
    // Empties lines and fills it with the record names that hold the position, the last added first. False
    // when the position is not stored, nothing is open or a read fails.
    bool find_position(const kifu_position& position, std::vector<std::string>& lines);
    // Empties out and fills it with every stored position that has the same side to move and every piece that
    // the given position has on the board on the same square, with the same kind and owner (hands and box not
    // compared); the exact position is among them when stored. Slot order, chains front first. False when
    // nothing is open or a read fails.
    bool list_positions(const kifu_position& position, std::vector<kifu_position>& out);
    // The same, under the name the lesson code uses.
    bool read_entries(const kifu_position& position, std::vector<kifu_position>& out) {
        return list_positions(position, out);
    }

    // Writes text (UTF-8, stored as CP932) and CR LF at a byte offset of the data file; false when the
    // database is not open for writing or the offset lies past 32-bit range.
    bool write_line(std::uint32_t offset, const std::string& text);
    // Reads the line at a byte offset of the data file (CP932 decoded to UTF-8, without its CR LF). False at
    // the end of the file (a 0xFF byte counts as the end) or when a CR is not followed by LF.
    bool read_line(std::uint32_t offset, std::string& text);
    // Reads count consecutive lines from an offset and appends them to out; false when fewer could be read
    // (those read are still appended).
    bool read_lines(std::uint32_t offset, int count, std::vector<std::string>& out);
    // Rebuilds the map from record names to line offsets from the data file (writable databases only).
    void build_path_map();
    // The data file's size in bytes; -1 when nothing is open.
    std::int64_t data_size() const;
    // The data file's read position: the offset after the last line read or written.
    std::uint32_t data_position() const { return data_position_; }
    // Allocate one 64-byte entry or one 8-byte block (the free list's head, else appended zero bytes); the
    // offset, 0 when the database is not writable or the index would pass 32-bit offsets.
    std::uint32_t allocate_entry();
    std::uint32_t allocate_block();

    // The header as it stands in memory (its counts reach the file when the database is closed).
    const header& current_header() const { return header_; }

private:
    class store;
    enum class add_result { added, duplicate, failed };

    bool open_files(const std::string& base, bool writable);
    void reset();
    add_result add(const kifu_position& position, const std::string& name);
    bool read_slot_table(std::vector<std::uint32_t>& slots);
    bool line_offset_of(const std::string& name, std::uint32_t& offset);
    std::uint32_t slot_of(const position_signature& signature) const;
    bool find_entry(const position_signature& signature, std::uint32_t& entry);
    template <class Visit>
    bool walk_links(std::uint32_t first, std::uint32_t size, std::uint32_t next_at, Visit&& visit);
    std::uint32_t allocate(std::uint32_t& free_head, std::uint32_t size);
    bool build_memory_index();

    std::string index_path_;
    std::string data_path_;
    std::unique_ptr<store> index_;
    std::unique_ptr<store> data_;
    int mode_ = 0;
    header header_;
    bool dirty_ = false;
    std::uint32_t data_position_ = 0;
    std::map<std::string, std::uint32_t> path_map_;

    // Writable databases only: the entry of every stored signature and every (entry, line) occurrence, so
    // that adding a position reads no chains.
    struct signature_hash {
        std::size_t operator()(const std::array<std::uint8_t, 56>& bytes) const;
    };
    struct memory_index;
    std::unique_ptr<memory_index> memory_;
};

// Reads a ".csa", ".kif", ".ki2", ".kifu" or ".ki2u" file (exact, lower case) into the tree with its filter,
// with the encoding retry (load_kifu_tree_by_extension). False for another extension, or a file that does not
// open or read.
bool read_record_file_by_ext(const std::string& path, kifu_tree& tree);

// Builds a database of default_slot_count slots at base from every record file of those extensions under
// folder (subfolders first, then files, each in name order; linked folders are not entered). Files that do
// not read are appended to failed and skipped. True only when every file was added and the database was
// written.
bool build_kifu_db(const std::string& base, const std::string& folder, std::vector<std::string>& failed);
// The same; `written` tells whether the database itself was created and written, whatever the files did.
bool build_kifu_db(const std::string& base, const std::string& folder, std::vector<std::string>& failed, bool& written);

// The banner appended to exported texts: 39 '-', CR LF, four blanks, "generated by 疾風16", CR LF (66 bytes
// in CP932).
const std::string& generated_banner();
