#include "core/evalmodel.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/evaluate.h"
#include "core/sfen.h"
#include "core/shogiban.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr int N = evalmodel::NUM_FEATURES;

// A scratch folder removed after each test.
class EvalModelFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("hb_evalmodel_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }

    // Writes `count` little-endian floats whose value is f(index).
    template <class F>
    void write_floats(const std::string& file, long long count, F f) const {
        std::ofstream out(file, std::ios::binary);
        for (long long i = 0; i < count; ++i) {
            const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(f(i)));
            const unsigned char b[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                        static_cast<unsigned char>(bits >> 16),
                                        static_cast<unsigned char>(bits >> 24)};
            out.write(reinterpret_cast<const char*>(b), 4);
        }
    }
    fs::path dir_;
};

double pattern(long long i) { return static_cast<double>(i % 1000) - 500.0; }

}  // namespace

TEST(EvalModelDefaults, BuiltInWeightsAreTheDocumentedValues) {
    evalmodel::set_defaults();
    const double* w = evalmodel::w;
    EXPECT_EQ(w[0], 1000);
    struct board_value { int kind, value; };
    const board_value boards[] = {{1, 0},    {2, 950},  {3, 1300}, {4, 770},  {5, 1120}, {7, 600},  {8, 550},
                                  {9, 600},  {10, 300}, {11, 600}, {12, 280}, {13, 600}, {14, 100}, {15, 600}};
    for (const board_value& b : boards) {
        EXPECT_EQ(w[2 * b.kind], b.value) << "kind " << b.kind;
        EXPECT_EQ(w[2 * b.kind + 1], b.value) << "kind " << b.kind;
    }
    struct hand_values { int base; std::vector<int> values; };
    const hand_values hands[] = {
        {34, {1045, 940}},
        {39, {847, 762}},
        {44, {660, 594, 534, 480}},
        {53, {605, 544, 489, 440}},
        {62, {330, 297, 267, 240}},
        {71, {308, 277, 249, 224}},
        {80, {110, 99, 89, 80, 72, 64, 57, 51, 45, 40, 36, 32, 28, 25, 22, 19, 17, 15}},
    };
    for (const hand_values& h : hands) {
        for (size_t n = 0; n < h.values.size(); ++n) {
            EXPECT_EQ(w[h.base + 2 * n], h.values[n]) << "base " << h.base << " piece " << n + 1;
            EXPECT_EQ(w[h.base + 2 * n + 1], h.values[n]) << "base " << h.base << " piece " << n + 1;
        }
    }
    const int king_rank[9] = {1950, 1750, 1550, 1050, 450, 50, 0, 0, 0};
    for (int r = 0; r < 9; ++r) EXPECT_EQ(w[236 + r], king_rank[r]);
    EXPECT_EQ(w[250], 7);
    const int area[6] = {100, 100, 200, 200, 300, 450};
    for (int z = 0; z < 6; ++z)
        for (int k = 0; k < 6; ++k) EXPECT_EQ(w[253 + 6 * z + k], area[k]) << "zone " << z;
    for (int i : {292, 293, 294}) EXPECT_EQ(w[i], 256);
    // Nothing else is set: the weights above the hand block are all listed.
    double rest = 0;
    for (int i = 116; i < N; ++i)
        if (!(i >= 236 && i <= 244) && i != 250 && !(i >= 253 && i <= 288) && !(i >= 292 && i <= 294))
            rest += w[i] * w[i];
    EXPECT_EQ(rest, 0.0);
    EXPECT_EQ(w[1], 0);  // never set: index 1 is no weight of the defaults
}

TEST_F(EvalModelFile, SaveWritesEveryWeightAsLittleEndianFloatAndLoadReadsItBack) {
    evalmodel::set_defaults();
    evalmodel::w[N - 1] = -2.5;
    const std::string file = path("w.evm");
    ASSERT_TRUE(evalmodel::save(file));
    EXPECT_EQ(fs::file_size(file), 15'876'720u);
    EXPECT_EQ(entries(), std::vector<std::string>{"w.evm"}) << "no temporary file is left behind";
    std::ifstream in(file, std::ios::binary);
    unsigned char first[4];
    in.read(reinterpret_cast<char*>(first), 4);
    EXPECT_EQ(first[0] | first[1] << 8 | first[2] << 16 | static_cast<uint32_t>(first[3]) << 24,
              std::bit_cast<uint32_t>(1000.0f));

    std::fill(evalmodel::w, evalmodel::w + N, 0.0);
    CaptureStderr();
    ASSERT_TRUE(evalmodel::load(file));
    EXPECT_EQ(GetCapturedStderr(), "loaded: " + file + "\n");
    EXPECT_EQ(evalmodel::w[0], 1000);
    EXPECT_EQ(evalmodel::w[80], 110);
    EXPECT_EQ(evalmodel::w[N - 1], -2.5);
}

TEST_F(EvalModelFile, WrongRecordCountWarnsAndKeepsWhatWasRead) {
    struct Case { const char* name; long long records; };
    const Case cases[] = {{"one short", N - 1}, {"two long", N + 2}, {"empty", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("odd.evm");
        write_floats(file, c.records, pattern);
        std::fill(evalmodel::w, evalmodel::w + N, 7.0);
        CaptureStderr();
        ASSERT_TRUE(evalmodel::load(file));
        EXPECT_EQ(GetCapturedStderr(), "warning: i != NUM_FEATURES (3969180) . i = " + std::to_string(c.records) +
                                           "\nloaded: " + file + "\n");
        const long long read = std::min<long long>(c.records, N);
        for (long long i : {0LL, 1LL, 12345LL, static_cast<long long>(N) - 2, static_cast<long long>(N) - 1})
            EXPECT_EQ(evalmodel::w[i], i < read ? pattern(i) : 7.0) << "index " << i;
    }
}

TEST_F(EvalModelFile, TrailingPartialRecordIsIgnored) {
    const std::string file = path("ragged.evm");
    write_floats(file, 3, pattern);
    std::ofstream(file, std::ios::binary | std::ios::app).write("\x01\x02", 2);
    CaptureStderr();
    ASSERT_TRUE(evalmodel::load(file));
    EXPECT_NE(GetCapturedStderr().find(". i = 3\n"), std::string::npos);
}

TEST_F(EvalModelFile, NonFiniteWeightsLoadAsZero) {
    const std::string file = path("nan.evm");
    write_floats(file, N, [](long long i) {
        return i == 5 ? std::numeric_limits<double>::quiet_NaN() : i == 6 ? HUGE_VAL : 1.0;
    });
    CaptureStderr();
    ASSERT_TRUE(evalmodel::load(file));
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("warning: 2 weights are not finite"), std::string::npos) << err;
    EXPECT_EQ(evalmodel::w[5], 0.0);
    EXPECT_EQ(evalmodel::w[6], 0.0);
    EXPECT_EQ(evalmodel::w[7], 1.0);
}

TEST_F(EvalModelFile, MissingFileFailsAndLeavesTheWeights) {
    std::fill(evalmodel::w, evalmodel::w + N, 0.0);
    evalmodel::w[100] = 3.0;
    const std::string file = path("absent.evm");
    CaptureStderr();
    EXPECT_FALSE(evalmodel::load(file));
    EXPECT_EQ(GetCapturedStderr(), "error: cannot open " + file + "\n");
    EXPECT_EQ(evalmodel::w[100], 3.0);
    EXPECT_EQ(evalmodel::w[0], 0.0);
}

TEST_F(EvalModelFile, FailedSaveLeavesNoFileBehind) {
    // The target is a folder: the temporary file is written but cannot replace it.
    const std::string target = path("folder");
    fs::create_directories(target);
    EXPECT_FALSE(evalmodel::save(target));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
    EXPECT_FALSE(evalmodel::save(path("no/such/folder/w.evm")));
}

TEST(PieceKeys, KeysAndIndexesFollowTheLayout) {
    // 17 x rank + file; sq81 = 9 (rank - 1) + (file - 1).
    EXPECT_EQ(piece_pair_key(1, 18, 0), 0);             // first player's king on 1一
    EXPECT_EQ(piece_pair_key(14, 17 * 7 + 5, -1), 20 * (9 * 6 + 4) + 10 + 9);
    EXPECT_EQ(piece_pair_key(15, 17 * 3 + 9, 0), 20 * (9 * 2 + 8) + 5);  // tokin codes as gold
    EXPECT_EQ(piece_pair_key(2, 1, 0), 1621);
    EXPECT_EQ(piece_pair_key(14, 1, -1), 1639);
    EXPECT_EQ(piece_pair_key(12, 0, -1), 1648);
    // Camp codes run 1..27 over the home ranks and are 0 elsewhere.
    EXPECT_EQ(king_camp(17 * 9 + 9, 0), 27);
    EXPECT_EQ(king_camp(17 * 7 + 1, 0), 1);
    EXPECT_EQ(king_camp(17 * 6 + 9, 0), 0);
    EXPECT_EQ(king_camp(17 * 1 + 1, -1), 27);
    EXPECT_EQ(king_camp(17 * 3 + 9, -1), 1);
    EXPECT_EQ(king_camp(17 * 4 + 1, -1), 0);
}

TEST(PieceKeys, MirrorsAreInvolutionsWithTheDocumentedImages) {
    init_ppkey_mirror();
    EXPECT_EQ(ppkey_mirror[0], 1610);
    EXPECT_EQ(ppkey_mirror2[0], 160);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(ppkey_mirror[1620 + c], 1630 + c);
        EXPECT_EQ(ppkey_mirror[1640 + c], 1650 + c);
        EXPECT_EQ(ppkey_mirror2[1620 + c], 1620 + c);
        EXPECT_EQ(ppkey_mirror2[1630 + c], 1630 + c);
    }
    for (int i = 0; i < NUM_PP_KEYS; ++i) {
        ASSERT_EQ(ppkey_mirror[ppkey_mirror[i]], i);
        ASSERT_EQ(ppkey_mirror2[ppkey_mirror2[i]], i);
        ASSERT_EQ(ppkey_mirror[i] % 10, i % 10) << "the kind code is kept";
        // Board pieces keep their kind and square under the composition of both maps only when symmetric.
        if (i < 1620) {
            const int sq = i / 20;
            EXPECT_EQ(ppkey_mirror2[i] / 20 / 9, sq / 9) << "the rank is kept";
        }
    }
}

TEST(PiecePairIndex, SharedBetweenMirrorAndFlipWithTheRightSign) {
    init_ppkey_mirror();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> key(0, NUM_PP_KEYS - 1);
    for (int n = 0; n < 200000; ++n) {
        const int i = key(rng), j = key(rng);
        const pair_index p = piece_pair_index(i, j);
        ASSERT_GE(p.index, 0);
        ASSERT_LE(p.index, 1'378'629);
        const pair_index swapped = piece_pair_index(j, i);
        const pair_index mirrored = piece_pair_index(ppkey_mirror2[i], ppkey_mirror2[j]);
        const pair_index flipped = piece_pair_index(ppkey_mirror[i], ppkey_mirror[j]);
        ASSERT_EQ(swapped.index, p.index);
        ASSERT_EQ(swapped.sign, p.sign);
        ASSERT_EQ(mirrored.index, p.index);
        ASSERT_EQ(mirrored.sign, p.sign);
        ASSERT_EQ(flipped.index, p.index);
        ASSERT_EQ(flipped.sign, -p.sign);
        if (p.sign != 0) {
            ASSERT_DOUBLE_EQ(p.factor, (pair_factor[i % 10] + pair_factor[j % 10]) * 0.5);
        }
    }
    // The pair (i, i) of one board piece is not its own flip.
    EXPECT_NE(piece_pair_index(123, 123).sign, 0);
    // Two kings on rotated squares (5九 and 5一) form a pair that is its own flip.
    const int k1 = piece_pair_key(1, 17 * 9 + 5, 0), k2 = piece_pair_key(1, 17 * 1 + 5, -1);
    EXPECT_EQ(ppkey_mirror[k1], k2);
    const pair_index kings = piece_pair_index(k1, k2);
    EXPECT_EQ(kings.sign, 0);
    EXPECT_EQ(kings.factor, 0.0);
    // The largest index belongs to the flip-only absent keys.
    EXPECT_EQ(piece_pair_index(1659, 1659).index, piece_pair_index(1649, 1649).index);
}

TEST(PiecePairIndex, ExpandedTableIsSymmetricAndAntisymmetricUnderFlip) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(-100, 100);
    std::fill(evalmodel::w, evalmodel::w + N, 0.0);
    for (int i = PIECE_PAIR_BASE; i < KING_PAIR_BASE; ++i) evalmodel::w[i] = value(rng);
    evalmodel::expand_pairs();
    std::uniform_int_distribution<int> key(0, NUM_PP_KEYS - 1);
    for (int n = 0; n < 100000; ++n) {
        const int i = key(rng), j = key(rng);
        const pp_entry e = pp_table[i][j];
        const pair_index p = piece_pair_index(i, j);
        ASSERT_EQ(e.early, p.sign * p.factor * evalmodel::w[PIECE_PAIR_BASE + 2 * p.index]);
        ASSERT_EQ(e.late, p.sign * p.factor * evalmodel::w[PIECE_PAIR_BASE + 2 * p.index + 1]);
        ASSERT_EQ(pp_table[j][i].early, e.early);
        ASSERT_EQ(pp_table[ppkey_mirror[i]][ppkey_mirror[j]].late, -e.late);
        ASSERT_EQ(pp_table[ppkey_mirror2[i]][ppkey_mirror2[j]].early, e.early);
    }
    std::fill(evalmodel::w, evalmodel::w + N, 0.0);
    evalmodel::expand_pairs();
}

TEST(EvalModelBuild, ProgramFolderHoldsTheWeightFile) {
    // Tests run in the program folder, where every build writes kifuu/default.evm: the trained weights of
    // data/kifuu when they are there, else make-evm's built-in defaults.
    const std::string file = "kifuu/default.evm";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 15'876'720u);
    std::fill(evalmodel::w, evalmodel::w + N, 0.0);
    CaptureStderr();
    ASSERT_TRUE(evalmodel::load(file));
    EXPECT_EQ(GetCapturedStderr(), "loaded: " + file + "\n");
    std::vector<double> loaded(evalmodel::w, evalmodel::w + N);
    evalmodel::set_defaults();
#ifdef HAYATEBAN_TRAINED_EVM
    EXPECT_FALSE(std::equal(loaded.begin(), loaded.end(), evalmodel::w));
    std::copy(loaded.begin(), loaded.end(), evalmodel::w);
    evalmodel::expand_pairs();
    struct {
        const char* sfen;
        double low, high;
    } cases[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", -100, 100},  // the start: even
        {"lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", 300, 1e9},     // a rook up: ahead
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B7/LNSGKGSNL w - 1", -1e9, -300},   // a rook down
    };
    for (const auto& c : cases) {
        piece_list list;
        int side = 0;
        ASSERT_TRUE(parse_sfen(c.sfen, list, side));
        auto board = std::make_unique<shogiban>();
        board->set_position(list, side, true);
        std::vector<eval_feature> f;
        list_eval_features(*board, f);
        double value = 0;
        for (const eval_feature& e : f) value += e.coefficient * evalmodel::w[e.index];
        EXPECT_GE(value, c.low) << c.sfen;
        EXPECT_LE(value, c.high) << c.sfen;
    }
    evalmodel::set_defaults();
#else
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), evalmodel::w));
#endif
}
