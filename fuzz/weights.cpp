// Weight files: the evaluation weights ("kifuu/default.evm", little-endian floats read in order) and the
// float-model reader of the move-prediction weights ("kifuu/default.pm"), then evaluations with what was read.
// The evaluation weights are read without expanding the pair block (a second of work each time; it only copies
// weights). A short file replaces only the head of the weights; the head is put back after each run so that
// runs do not depend on each other.
#include <memory>
#include <vector>

#include "core/eval_cache.h"
#include "core/evalmodel.h"
#include "core/maxent_float_model.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "fuzz_support.h"
#include "search/node_search.h"

namespace {

const char* const positions[] = {
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    "lnsgkg1nl/1r5s1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL b Bb 5",
    "4k4/9/4P4/9/9/9/9/9/4K4 b RB2G2S2N2L8Prb2g2s2n2l9p 1",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<double> defaults = [] {
        evalmodel::set_defaults();
        return std::vector<double>(evalmodel::w, evalmodel::w + evalmodel::NUM_FEATURES);
    }();
    static std::vector<std::unique_ptr<shogiban>> boards = [] {
        std::vector<std::unique_ptr<shogiban>> out;
        for (const char* sfen : positions) {
            piece_list list;
            int side = 0;
            FUZZ_CHECK(parse_sfen(sfen, list, side));
            out.push_back(std::make_unique<shogiban>());
            out.back()->set_position(list, side, true);
        }
        return out;
    }();

    const std::string path = fuzz_file("weights.evm", fuzz_bytes(data, size));
    maxent_float_model model;
    FUZZ_CHECK(model.load(path));
    FUZZ_CHECK(model.w.size() == size / 4);

    FUZZ_CHECK(evalmodel::read(path));
    clear_eval_cache();
    for (const auto& board : boards) evaluate_for_side(*board, 0);
    const std::size_t changed = std::min<std::size_t>(size / 4, evalmodel::NUM_FEATURES);
    std::copy(defaults.begin(), defaults.begin() + static_cast<std::ptrdiff_t>(changed), evalmodel::w);
    return 0;
}
