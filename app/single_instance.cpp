#include "app/single_instance.h"

#include "platform/frames.h"

#include <utility>

std::string encode_copy_data(std::uint32_t kind, std::string_view data) {
    return encode_frame(kind, data);
}

decode_status decode_copy_data(std::string& buffer, copy_data& out) {
    frame f;
    switch (decode_frame(buffer, f, copy_data_max)) {
    case frame_status::incomplete:
        return decode_status::incomplete;
    case frame_status::bad:
        return decode_status::bad;
    case frame_status::ok:
        break;
    }
    out.kind = f.kind;
    out.data = std::move(f.data);
    return decode_status::ok;
}

std::string encode_answer(std::int32_t answer) {
    std::string out;
    put_le32(out, static_cast<std::uint32_t>(answer));
    return out;
}

std::optional<std::int32_t> decode_answer(std::string& buffer) {
    if (buffer.size() < 4)
        return std::nullopt;
    auto answer = static_cast<std::int32_t>(get_le32(buffer, 0));
    buffer.erase(0, 4);
    return answer;
}

std::string JoinCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

std::string StripCommandLineQuotes(const std::string& text) {
    if (text.size() > 2 && text.front() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::string CommandLineForFirstCopy(const std::string& command_line, const std::string& cwd) {
    const std::string path = StripCommandLineQuotes(command_line);
    if (path.empty() || path.front() == '/' || cwd.empty()) return command_line;
    return cwd.back() == '/' ? cwd + path : cwd + "/" + path;
}

hand_over_result HandOverToFirstCopy(
    const std::string& command_line,
    const std::function<std::optional<std::int32_t>(std::uint32_t, const std::string&)>& send) {
    auto found = send(instance_find, std::string());
    if (!found || *found == 0)
        return {second_copy_text, false};
    if (command_line.empty())
        return {second_copy_text, true};
    auto idle = send(copy_data_is_idle, std::string());
    if (idle && *idle != 0) {
        send(instance_activate, std::string());
        // The text travels with its terminating zero.
        auto taken = send(copy_data_command_line, command_line + '\0');
        if (taken && *taken != 0)
            return {std::string(), false};
    }
    return {first_copy_busy_text, true};
}
