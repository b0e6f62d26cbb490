#include "core/evalmodel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <vector>

#include "core/eval_tables.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/table_memory.h"

double evalmodel::w[evalmodel::NUM_FEATURES];
pp_entry pp_table[NUM_PP_KEYS][NUM_PP_KEYS];
int ppkey_mirror[NUM_PP_KEYS];
int ppkey_mirror2[NUM_PP_KEYS];

namespace {

// The weights and the pair table are read at random by every evaluation: huge pages spare most translation
// misses. Asked for before anything touches the two arrays.
const bool huge_pages_asked = [] {
    advise_huge_pages(evalmodel::w, sizeof evalmodel::w);
    advise_huge_pages(pp_table, sizeof pp_table);
    return true;
}();

// Hand kinds with their board kind and how many of them a hand can hold.
struct hand_kind {
    int hand_index;
    int kind;
    int max_count;
};
constexpr hand_kind hand_kinds[] = {{1, 2, 2}, {2, 4, 2}, {3, 7, 4}, {4, 8, 4}, {5, 10, 4}, {6, 12, 4}, {7, 14, 18}};

constexpr int key_owner_offset(int key) { return key % 20 >= 10 ? 10 : 0; }

uint32_t to_little_endian(uint32_t v) {
    return std::endian::native == std::endian::little ? v : __builtin_bswap32(v);
}

int tri(int x, int y) {
    const int hi = std::max(x, y), lo = std::min(x, y);
    return hi * (hi + 1) / 2 + lo;
}

}  // namespace

bool evalmodel::load(const std::string& path) {
    if (!read(path)) return false;
    expand_pairs();
    std::cerr << "loaded: " << path << std::endl;
    return true;
}

bool evalmodel::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "error: cannot open " << path << std::endl;
        return false;
    }
    // Read in blocks; records past NUM_FEATURES are counted and dropped, a trailing partial record is ignored.
    std::vector<uint32_t> block(1 << 16);
    long long records = 0;
    long long non_finite = 0;
    for (;;) {
        in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size() * 4));
        const long long got = in.gcount() / 4;
        for (long long k = 0; k < got && records + k < NUM_FEATURES; ++k) {
            const double v = std::bit_cast<float>(to_little_endian(block[k]));
            // A NaN or infinite weight would poison every evaluation (and the search's integer truncation).
            if (std::isfinite(v)) {
                w[records + k] = v;
            } else {
                w[records + k] = 0.0;
                ++non_finite;
            }
        }
        records += got;
        if (!in) break;
    }
    if (records != NUM_FEATURES)
        std::cerr << "warning: i != NUM_FEATURES (" << NUM_FEATURES << ") . i = " << records << std::endl;
    if (non_finite != 0)
        std::cerr << "warning: " << non_finite << " weights are not finite numbers and were set to 0" << std::endl;
    return true;
}

bool evalmodel::save(const std::string& path) {
    std::string bytes(static_cast<size_t>(NUM_FEATURES) * 4, '\0');
    for (int i = 0; i < NUM_FEATURES; ++i) {
        const uint32_t v = to_little_endian(std::bit_cast<uint32_t>(static_cast<float>(w[i])));
        std::memcpy(&bytes[static_cast<size_t>(i) * 4], &v, 4);
    }
    return write_file_atomic(path, bytes);
}

void evalmodel::set_defaults() {
    std::fill(std::begin(w), std::end(w), 0.0);
    w[0] = 1000;
    // The king (kind 1) stays 0: its two weights would cancel between the kings anyway.
    for (int kind = 2; kind < 16; ++kind) w[2 * kind] = w[2 * kind + 1] = board_value[kind];
    for (const hand_kind& h : hand_kinds) {
        // Each further piece in hand is worth 90% of the one before, starting at 110% of the board value.
        int v = board_value[h.kind] * 11 / 10;
        for (int n = 1; n <= h.max_count; ++n) {
            const int i = hand_weight_base[h.hand_index] + 2 * (n - 1);
            w[i] = w[i + 1] = v;
            v = v * 9 / 10;
        }
    }
    constexpr int king_rank_late[9] = {1950, 1750, 1550, 1050, 450, 50, 0, 0, 0};
    for (int r = 0; r < 9; ++r) w[236 + r] = king_rank_late[r];
    w[250] = 7;
    constexpr int king_area[6] = {100, 100, 200, 200, 300, 450};
    for (int zone = 0; zone < 6; ++zone)
        for (int k = 0; k < 6; ++k) w[253 + 6 * zone + k] = king_area[k];
    w[292] = w[293] = w[294] = 256;
    expand_pairs();
}

void init_ppkey_mirror() {
    static std::once_flag done;
    std::call_once(done, [] {
        for (int key = 0; key < NUM_PP_KEYS; ++key) {
            if (key < 1620) {
                const int sq = key / 20, rest = key % 20, c = rest % 10;
                const int rank = sq / 9, file = sq % 9;  // both 0-based
                ppkey_mirror[key] = 20 * (80 - sq) + (10 - key_owner_offset(key)) + c;
                ppkey_mirror2[key] = 20 * (9 * rank + (8 - file)) + rest;
            } else {
                // Hand keys swap owner under the flip; absent keys go to the flip-only keys 1650..1659 and back.
                const int group = (key - 1620) / 10, c = key % 10;
                constexpr int flipped_group[4] = {1, 0, 3, 2};
                ppkey_mirror[key] = 1620 + 10 * flipped_group[group] + c;
                ppkey_mirror2[key] = key;
            }
        }
        for (int i = 0; i < NUM_PP_KEYS; ++i) {
            const char* broken = ppkey_mirror[ppkey_mirror[i]] != i     ? "ppkey_mirror"
                                 : ppkey_mirror2[ppkey_mirror2[i]] != i ? "ppkey_mirror2"
                                                                        : nullptr;
            if (broken) {
                std::cerr << "error: " << broken << "[" << i << "]" << std::endl;
                throw hayateban_error(std::string("key mirror is not its own inverse: ") + broken);
            }
        }
    });
}

pair_index piece_pair_index(int i, int j) {
    const int* m1 = ppkey_mirror;
    const int* m2 = ppkey_mirror2;
    const int a = std::min(tri(i, j), tri(m2[i], m2[j]));
    const int f = std::min(tri(m1[i], m1[j]), tri(m2[m1[i]], m2[m1[j]]));
    const double factor = (pair_factor[i % 10] + pair_factor[j % 10]) * 0.5;
    if (f < a) return {factor, -1, f};
    if (f > a) return {factor, +1, a};
    return {0.0, 0, a};
}

void evalmodel::expand_pairs() {
    init_ppkey_mirror();
    for (int i = 0; i < NUM_PP_KEYS; ++i) {
        for (int j = 0; j < NUM_PP_KEYS; ++j) {
            const pair_index p = piece_pair_index(i, j);
            const double scale = p.sign * p.factor;
            pp_table[i][j] = {scale * w[PIECE_PAIR_BASE + 2 * p.index], scale * w[PIECE_PAIR_BASE + 2 * p.index + 1]};
        }
    }
}
