#include "play/speech_lines.h"

#include "platform/file_io.h"
#include "play/characters.h"
#include "play/teaching.h"

#include <map>
#include <mutex>

namespace {

using clip_lines = std::map<std::string, std::string>;

// A lines file read once a process: clips are spoken after moves, a file read for each would be waste.
const clip_lines& lines_of(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, clip_lines> files;
    const std::lock_guard<std::mutex> hold(lock);
    auto [it, fresh] = files.try_emplace(path);
    if (!fresh) return it->second;
    std::string text;
    if (!read_whole_file(path, text)) return it->second;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t tab = line.find('\t');
        // The file names its clips as the wav files are named, without ".wav".
        if (tab == std::string::npos || tab == 0) continue;
        it->second.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return it->second;
}

}  // namespace

std::string CharacterLine(const std::string& program_folder, const std::string& key, const std::string& clip) {
    return SpeakerLine(program_folder, key, "k" + clip + ".wav");
}

std::string SpeakerLine(const std::string& program_folder, const std::string& key, const std::string& file) {
    if (key.empty()) return {};
    std::string name = file.substr(file.rfind('/') + 1);
    if (name.ends_with(".wav")) name.resize(name.size() - 4);
    const clip_lines& lines = lines_of(program_folder + "wav/" + key + "/lines.txt");
    const auto it = lines.find(name);
    return it == lines.end() ? std::string() : it->second;
}

std::string SpeakerName(const std::string& key) {
    for (const character_row& c : kCharacters)
        if (key == c.key) return c.display;
    for (const teacher_row& t : kTeachers)
        if (key == t.key) return t.name;
    return {};
}

std::string SpeechText(const std::string& key, const std::string& words) {
    const std::string name = SpeakerName(key);
    return name.empty() ? words : name + "「" + words + "」";
}
