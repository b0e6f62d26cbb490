// kifu: reads a game record of any of the three formats (by its extension, else by finding the format) and
// prints it again as CSA or KIF, or prints its start position and main line in a plain form.
//
//   kifu FILE [--to csa|kif]     the record in that format (KIF when no --to is given)
//   kifu FILE --moves            the start position (CSA board lines) and one main-line move a line
// A FILE ending in ".dat" is a scrambled KIF record of the viewers' data, read as the board reads it.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "records/csa_filter.h"
#include "records/kifu_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"
#include "platform/scramble.h"
#include "records/record_loading.h"

namespace {

int usage() {
    std::cerr << "usage: kifu FILE [--to csa|kif | --moves]\n";
    return 2;
}

// The start position and the main line: one "ply CSA-move notation time" line per move, then the result.
std::string plain_form(const kifu_tree& tree) {
    std::string text;
    write_csa_board(text, tree.start());
    int ply = 0;
    for (const kifu_node* n = tree.root().next(); n; n = n->next()) {
        ++ply;
        if (n->kind == node_move)
            text += std::to_string(ply) + " " + move_to_csa(n->engine_move(), n->move.to.owner()) + " " + n->notation +
                    " " + std::to_string(n->time) + "\n";
        else if (n->kind == node_result)
            text += std::to_string(ply) + " " + n->notation + "\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string path, to = "kif";
    bool moves = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--moves") == 0)
            moves = true;
        else if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc)
            to = argv[++i];
        else if (argv[i][0] == '-' || !path.empty())
            return usage();
        else
            path = argv[i];
    }
    if (path.empty() || (to != "csa" && to != "kif")) return usage();

    kifu_tree tree;
    kifu_node* shown = nullptr;
    std::string error;
    const bool scrambled = path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0;
    if (scrambled) {
        std::string bytes;
        kaki_kifu_filter filter;
        if (!ReadScrambledFile(path, bytes) || !filter.read(decode_record_bytes(bytes), tree, shown)) {
            std::cerr << "kifu: " << path << ": not a readable scrambled record (" << filter.error() << ")\n";
            return 1;
        }
    } else if (read_record_file(path, tree, shown, error) == kifu_format::none) {
        std::cerr << "kifu: " << path << ": not a readable record (" << error << ")\n";
        return 1;
    }
    std::string text;
    if (moves) {
        text = plain_form(tree);
    } else if (to == "csa") {
        csa_filter().write(text, tree, shown);
    } else {
        kaki_kifu_filter().write(text, tree, shown);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
