// kifusyu: the game-collection analysis from the command line.
//   kifusyu scan DIR [--subfolders] [--names A,B] [--partial] [--others]
//       both summary tables (target players, everyone), the counts and the unreadable files
//   kifusyu names DIR [--subfolders]        the players' names with their number of games
//   kifusyu book DIR OUT.hjs [scan options] [--exclude-strong] [--exclude-weak] [--prune]
//       saves the collection as an opening book
//   kifusyu classify FILE...                 the opening type of both sides of each record
// Exit status: 0 done, 1 a failure (nothing analysed, a file not read or written), 2 bad arguments.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/kifusyu_job.h"
#include "analysis/kifusyu_result.h"
#include "analysis/opening_type.h"
#include "platform/string_utils.h"
#include "records/kifu_array.h"
#include "records/record_loading.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kifusyu scan DIR [--subfolders] [--names A,B] [--partial] [--others]\n"
                 "       kifusyu names DIR [--subfolders]\n"
                 "       kifusyu book DIR OUT.hjs [scan options] [--exclude-strong] [--exclude-weak] [--prune]\n"
                 "       kifusyu classify FILE...\n");
    return 2;
}

struct options {
    bool subfolders = false, partial = false, others = false;
    bool exclude_strong = false, exclude_weak = false, prune = false;
    std::vector<std::string> names;
};

bool parse_options(int argc, char** argv, int first, options& o) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--subfolders") o.subfolders = true;
        else if (arg == "--partial") o.partial = true;
        else if (arg == "--others") o.others = true;
        else if (arg == "--exclude-strong") o.exclude_strong = true;
        else if (arg == "--exclude-weak") o.exclude_weak = true;
        else if (arg == "--prune") o.prune = true;
        else if (arg == "--names" && i + 1 < argc) SplitStringBy(argv[++i], ",", o.names);
        else {
            std::fprintf(stderr, "kifusyu: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// Runs the scan; false (with a message) when there is no folder or no target and no --others.
bool scan(const std::string& dir, const options& o, kifusyu_job& job) {
    job.set_folder(dir, o.subfolders);
    if (job.folder().empty()) {
        std::fprintf(stderr, "kifusyu: no folder %s\n", dir.c_str());
        return false;
    }
    if (o.names.empty() && !o.others) {
        std::fprintf(stderr, "kifusyu: give --names or --others\n");
        return false;
    }
    job.set_names(o.names);
    job.set_partial(o.partial);
    job.set_others(o.others);
    job.run({});
    return true;
}

void print_unreadable(const kifusyu_job& job) {
    for (const std::string& path : job.unreadable()) std::printf("unreadable: %s\n", path.c_str());
}

int scan_command(const std::string& dir, const options& o) {
    kifusyu_job job;
    if (!scan(dir, o, job)) return 1;
    const auto rows = kifusyu_summary_rows(job.tables());
    for (int mode = 0; mode < 2; ++mode) {
        std::printf("[%s]\n", kifusyu_mode_text(mode));
        std::printf("戦型\t総合戦績\t先手番戦績\t後手番戦績\n");
        for (const kifusyu_summary_row& r : rows[mode])
            std::printf("%s\t%s\t%s\t%s\n", r.name.c_str(), r.overall.c_str(), r.first.c_str(), r.second.c_str());
    }
    std::printf("games %zu, positions %u, unreadable %zu\n", job.games().size(), job.hash()->position_count(),
                job.unreadable().size());
    print_unreadable(job);
    return 0;
}

int names_command(const std::string& dir, const options& o) {
    for (const auto& [name, count] : find_kifusyu_names(dir, o.subfolders, {})) std::printf("%d\t%s\n", count, name.c_str());
    return 0;
}

int book_command(const std::string& dir, const std::string& out, const options& o) {
    kifusyu_job job;
    if (!scan(dir, o, job)) return 1;
    print_unreadable(job);
    if (!save_kifusyu_book(*job.hash(), out, o.exclude_strong, o.exclude_weak, o.prune)) {
        std::fprintf(stderr, "kifusyu: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("saved %s from %zu games\n", out.c_str(), job.games().size());
    return 0;
}

int classify_command(int argc, char** argv) {
    int rc = 0;
    for (int i = 2; i < argc; ++i) {
        kifu_array record;
        if (!load_kifu_array_by_extension(argv[i], record)) {
            std::fprintf(stderr, "kifusyu: cannot read %s\n", argv[i]);
            rc = 1;
            continue;
        }
        classify_opening(record);
        std::printf("%s\t%s\t%s\n", argv[i], record.side_text(0).c_str(), record.side_text(-1).c_str());
    }
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    options o;
    if (command == "classify") return classify_command(argc, argv);
    if (command == "scan" || command == "names") {
        if (!parse_options(argc, argv, 3, o)) return usage();
        return command == "scan" ? scan_command(argv[2], o) : names_command(argv[2], o);
    }
    if (command == "book") {
        if (argc < 4 || !parse_options(argc, argv, 4, o)) return usage();
        return book_command(argv[2], argv[3], o);
    }
    return usage();
}
