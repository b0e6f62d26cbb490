#include "display/record_files.h"

#include "platform/gui/message_box.h"
#include "platform/text_encoding.h"
#include "records/csa_filter.h"
#include "records/kaki_ki2_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"

#include <memory>

std::string kifu_title(const std::string& record_name) { return utf8_escaped(record_name) + kifu_title_suffix; }

std::string qt_name_filters(const char* table_filter) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* p = table_filter; *p; ++p) {
        if (*p == '|') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += *p;
        }
    }
    std::string out;
    for (std::size_t i = 0; i + 1 < pieces.size() && !pieces[i].empty(); i += 2) {
        std::string name = pieces[i];
        // Qt reads the patterns from the name's parentheses, so they must be its own, space-separated.
        if (const auto open = name.rfind(" ("); open != std::string::npos) name.resize(open);
        std::string patterns = pieces[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += name + " (" + patterns + ")";
    }
    return out;
}

std::string file_name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string lower_extension(const std::string& path) {
    const std::string name = file_name_of(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool is_book_archive_path(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".tsb") == 0;
}

std::vector<kifu_format> open_reader_order(const std::string& path) {
    const std::string ext = lower_extension(path);
    if (ext == ".csa") return {kifu_format::csa};
    if (ext == ".kif") return {kifu_format::kif};
    if (ext == ".ki2") return {kifu_format::ki2};
    return {kifu_format::csa, kifu_format::kif, kifu_format::ki2};
}

namespace {

std::unique_ptr<kifu_filter> make_filter(kifu_format format) {
    switch (format) {
    case kifu_format::csa: return std::make_unique<csa_filter>();
    case kifu_format::kif: return std::make_unique<kaki_kifu_filter>();
    case kifu_format::ki2: return std::make_unique<kaki_ki2_filter>();
    case kifu_format::none: break;
    }
    return nullptr;
}

}  // namespace

kifu_format read_record_for_open(const std::string& path, kifu_tree& tree, kifu_node*& shown_out) {
    for (const kifu_format format : open_reader_order(path)) {
        if (make_filter(format)->read_file(path, tree, shown_out)) return format;
    }
    return kifu_format::none;
}

std::string save_default_name(const std::string& record_name) {
    auto cut = record_name.rfind(".kif");
    if (cut == std::string::npos) cut = record_name.rfind(".csa");
    return cut == std::string::npos ? record_name : record_name.substr(0, cut);
}

save_dialog_format record_save_format() { return {kifu_filter_kif_first, "kif"}; }

namespace {

// One save-dialog answer: the path and its extension without the dot, lower-cased; false when cancelled.
bool choose_path(const record_save_ui& ui, record_save_state& state, const save_dialog_format& format,
                 std::string& path, std::string& extension) {
    if (!ui.save_dialog(save_default_name(state.record_name), format.default_extension, format.filter,
                        state.last_folder, path))
        return false;
    state.last_folder = folder_of(path);
    extension = lower_extension(path);
    if (!extension.empty()) extension.erase(0, 1);
    return true;
}

}  // namespace

bool ask_save_kifu(const std::string& question, bool has_variations, const record_save_ui& ui,
                   record_save_state& state) {
    if (!question.empty()) {
        const int answer = message_box(question, kifu_caption_confirm, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        if (answer == IDNO) {
            state.ask_to_save = false;
            return true;
        }
    }
    const save_dialog_format format = record_save_format();
    for (;;) {
        std::string path, extension;
        if (!choose_path(ui, state, format, path, extension)) return false;
        kifu_format chosen = kifu_format::none;
        if (extension == "csa") {
            if (has_variations &&
                message_box(kifu_text_csa_variations, kifu_caption_confirm, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                continue;
            chosen = kifu_format::csa;
        } else if (extension == "kif") {
            chosen = kifu_format::kif;
        } else {
            message_box(kifu_text_unknown_format, kifu_caption_unknown_format, MB_OK | MB_ICONERROR);
            continue;
        }
        if (!ui.save(path, chosen)) {
            message_box(kifu_text_save_failed, kifu_caption_save_failed, MB_OK | MB_ICONWARNING);
            return false;
        }
        state.record_name = file_name_of(path);
        state.title = kifu_title(state.record_name);
        state.ask_to_save = false;
        return true;
    }
}

bool save_position_loop(const record_save_ui& ui, record_save_state& state) {
    const save_dialog_format format{kifu_filter_position, "csa"};
    for (;;) {
        std::string path, extension;
        if (!choose_path(ui, state, format, path, extension)) return false;
        if (extension != "csa") {
            message_box(kifu_text_unknown_format, kifu_caption_unknown_format, MB_OK | MB_ICONERROR);
            continue;
        }
        if (!ui.save(path, kifu_format::csa)) {
            message_box(kifu_text_save_failed, kifu_caption_save_failed, MB_OK | MB_ICONWARNING);
            return false;
        }
        return true;
    }
}

std::string without_carriage_returns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\r') out += c;
    return out;
}
