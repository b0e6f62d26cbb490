#include "learn/eval_factors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace eval_factors {

namespace {

constexpr int PAIR_COUNT = NUM_PP_KEYS * (NUM_PP_KEYS + 1) / 2;
constexpr int KING_PAIR_COUNT = 28 * 28 * 830;

// Keys of a canonical pair index (the pair itself maps to it with sign +1).
void pair_keys(int p, int& hi, int& lo) {
    hi = static_cast<int>((std::sqrt(8.0 * p + 1) - 1) / 2);
    while (hi * (hi + 1) / 2 > p) --hi;
    while ((hi + 1) * (hi + 2) / 2 <= p) ++hi;
    lo = p - hi * (hi + 1) / 2;
}

// A signed factor number: (n + 1) x sign, 0 for none.
int signed_code(int n, int sign) { return sign == 0 ? 0 : (n + 1) * sign; }

// The key's factor: the smallest key among its mirror and colour flips, negated through a flip.
int piece_code(int key) {
    const int forms[4] = {key, ppkey_mirror2[key], ppkey_mirror[key], ppkey_mirror2[ppkey_mirror[key]]};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (forms[i] < forms[best]) best = i;
    return signed_code(forms[best], best < 2 ? 1 : -1);
}

// The offset factor of two different board keys, or 0 when the pattern is its own colour flip (its weight
// would be 0) or a key is not on the board.
int offset_code(int a, int b) {
    if (a >= 1620 || b >= 1620 || a == b) return 0;
    const int ta = a % 20, tb = b % 20;  // owner x 10 + kind code
    const int sa = a / 20, sb = b / 20;
    const int dr = sb / 9 - sa / 9, df = sb % 9 - sa % 9;
    int best[2] = {1 << 30, 1 << 30};  // smallest encoding reached with sign +1, with sign -1
    for (int swap = 0; swap < 2; ++swap)
        for (int mirror = 0; mirror < 2; ++mirror)
            for (int flip = 0; flip < 2; ++flip) {
                int x = swap ? tb : ta, y = swap ? ta : tb;
                int r = swap ? -dr : dr, f = swap ? -df : df;
                if (mirror) f = -f;
                if (flip) x = (x + 10) % 20, y = (y + 10) % 20, r = -r, f = -f;
                const int code = ((x * 20 + y) * 17 + r + 8) * 17 + f + 8;
                best[flip] = std::min(best[flip], code);
            }
    if (best[0] == best[1]) return 0;
    return best[0] < best[1] ? signed_code(best[0], 1) : signed_code(best[1], -1);
}

struct pair_factors {
    std::int32_t piece[2];
    std::int32_t offset;
};

// The factors of every canonical pair, built once (a static's guard: the fit asks for every pair it reads).
const pair_factors* pair_table() {
    static const std::unique_ptr<pair_factors[]> table = [] {
        init_ppkey_mirror();
        auto t = std::make_unique<pair_factors[]>(PAIR_COUNT);
        for (int p = 0; p < PAIR_COUNT; ++p) {
            int hi = 0, lo = 0;
            pair_keys(p, hi, lo);
            t[p] = {{piece_code(hi), piece_code(lo)}, offset_code(hi, lo)};
        }
        return t;
    }();
    return table.get();
}

int add_code(int code, int base, int phase, factor_use* out) {
    if (code == 0) return 0;
    const int n = (code > 0 ? code : -code) - 1;
    *out = {base + 2 * n + phase, code > 0 ? 1 : -1};
    return 1;
}

}  // namespace

int factor_uses(int index, factor_use (&out)[3]) {
    if (index >= PIECE_PAIR_BASE && index < KING_PAIR_BASE) {
        const int p = (index - PIECE_PAIR_BASE) / 2, phase = (index - PIECE_PAIR_BASE) % 2;
        const pair_factors& f = pair_table()[p];
        int n = add_code(f.piece[0], PIECE_BASE, phase, out);
        n += add_code(f.piece[1], PIECE_BASE, phase, out + n);
        return n + add_code(f.offset, OFFSET_BASE, phase, out + n);
    }
    if (index >= KING_PAIR_BASE && index < KING_PAIR_BASE + KING_PAIR_COUNT) {
        const int t = index - KING_PAIR_BASE;
        const int slot = t % 830, own = t / 830 % 28, other = t / (830 * 28);
        out[0] = {KING_OWN_BASE + 830 * own + slot, 1};
        out[1] = {KING_OTHER_BASE + 830 * other + slot, 1};
        out[2] = {KING_SLOT_BASE + slot, 1};
        return 3;
    }
    return 0;
}

void factors_of(int index, std::vector<factor_use>& out) {
    factor_use uses[3];
    out.insert(out.end(), uses, uses + factor_uses(index, uses));
}

void add_factor_features(std::vector<eval_feature>& features) {
    std::vector<factor_use> uses;
    const std::size_t n = features.size();
    for (std::size_t i = 0; i < n; ++i) {
        uses.clear();
        factors_of(features[i].index, uses);
        const double c = features[i].coefficient;
        for (const factor_use& u : uses) features.push_back({u.index, c * u.sign});
    }
}

void bake(std::vector<double>& w) {
    std::vector<factor_use> uses;
    for (int i = PIECE_PAIR_BASE; i < KING_PAIR_BASE + KING_PAIR_COUNT; ++i) {
        uses.clear();
        factors_of(i, uses);
        for (const factor_use& u : uses) w[static_cast<std::size_t>(i)] += u.sign * w[static_cast<std::size_t>(u.index)];
    }
    w.resize(evalmodel::NUM_FEATURES);
}

void freeze_groups_but(const std::string& groups, std::vector<bool>& frozen) {
    const struct {
        char letter;
        int begin, end;
    } all[] = {{'p', PIECE_BASE, OFFSET_BASE}, {'o', OFFSET_BASE, KING_OWN_BASE}, {'k', KING_OWN_BASE, END}};
    for (const auto& g : all)
        if (groups.find(g.letter) == std::string::npos) std::fill(frozen.begin() + g.begin, frozen.begin() + g.end, true);
}

}  // namespace eval_factors
