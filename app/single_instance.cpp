#include "app/single_instance.h"

namespace {

void put_word(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t get_word(const std::string& in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

} // namespace

std::string encode_copy_data(std::uint32_t kind, std::string_view data) {
    std::string out;
    put_word(out, kind);
    put_word(out, static_cast<std::uint32_t>(data.size()));
    out.append(data);
    return out;
}

decode_status decode_copy_data(std::string& buffer, copy_data& out) {
    if (buffer.size() < 8)
        return decode_status::incomplete;
    std::uint32_t length = get_word(buffer, 4);
    if (length > copy_data_max)
        return decode_status::bad;
    if (buffer.size() < 8 + static_cast<std::size_t>(length))
        return decode_status::incomplete;
    out.kind = get_word(buffer, 0);
    out.data = buffer.substr(8, length);
    buffer.erase(0, 8 + static_cast<std::size_t>(length));
    return decode_status::ok;
}

std::string encode_answer(std::int32_t answer) {
    std::string out;
    put_word(out, static_cast<std::uint32_t>(answer));
    return out;
}

std::optional<std::int32_t> decode_answer(std::string& buffer) {
    if (buffer.size() < 4)
        return std::nullopt;
    auto answer = static_cast<std::int32_t>(get_word(buffer, 0));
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
