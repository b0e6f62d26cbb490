// Every wav path the program can play is laid out by the build. The list is made from the program's own
// tables (characters, teachers, play styles, comment choosers, move reading, clock voices, game-end sounds,
// the master dojo's holders), so a clip added to the code without a text to speak fails here.
#include <gtest/gtest.h>

#include "game/settings.h"
#include "play/byoyomi_voices.h"
#include "play/challenge_match.h"
#include "play/characters.h"
#include "play/commentary.h"
#include "play/game_loop_rules.h"
#include "play/move_voice.h"
#include "play/play_settings.h"
#include "play/speech_lines.h"
#include "play/teaching.h"
#include "play/wav_check.h"
#include "training/master_dojo_records.h"

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

bool tool_present(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Every style key a game can run under, "" (the engine's own) included.
std::set<std::string> style_keys() {
    std::set<std::string> keys{""};
    for (const character_row& c : kCharacters) keys.insert(c.key);
    for (const teacher_row& t : kTeachers) keys.insert(t.key);
    for (const ChallengeProfessional& p : kChallengeProfessionals) keys.insert(p.key);
    for (const play_style_row& s : kPlayStyles) keys.insert(s.key);
    return keys;
}

// The names GameEndSounds can give, with the kind of folder each comes from.
std::set<std::pair<end_sound::folder_kind, std::string>> game_end_sounds() {
    std::set<std::pair<end_sound::folder_kind, std::string>> out;
    for (int loser : {0, -1, kNoLoser})
        for (int reason : {reason_resign, reason_mate, reason_time, reason_repetition, reason_jishogi,
                           reason_perpetual_check, reason_quiz_right, reason_quiz_wrong})
            for (int flags = 0; flags < 32; ++flags) {
                end_sound_context c;
                c.loser = loser;
                c.reason = reason;
                c.byoyomi_voices = flags & 1;
                c.loser_byoyomi = flags & 2 ? 60 : 0;
                c.master_dojo_next_move = flags & 4;
                c.exactly_one_human = flags & 8;
                c.greeting = flags & 16;
                for (bool human_lost : {false, true}) {
                    c.loser_is_human = human_lost;
                    for (const end_sound& s : GameEndSounds(c)) out.emplace(s.folder, s.name);
                }
            }
    return out;
}

// Relative paths under the program folder; `sox_made` gets those the build makes with sox, not espeak-ng.
std::set<std::string> playable_paths(std::set<std::string>& sox_made) {
    std::set<std::string> paths;
    const std::vector<std::string> move_files = MoveVoiceFileNames();
    const std::set<std::string> keys = style_keys();
    for (int voice : {0, 1}) {
        const std::string folder(SoundSettings::VoiceFolder(voice));
        for (const std::string& name : move_files) paths.insert(folder + name);
        for (int i = 0; i < voice::kCount; ++i) paths.insert(folder + ByoyomiVoiceName(i));
        for (int kind = 1; kind <= 4; ++kind) sox_made.insert(folder + std::string(PieceSoundName(kind)));
        for (bool kings : {false, true})
            for (int handicap : {0, 1})
                for (bool first : {false, true})
                    paths.insert(folder + std::string(ReadAloudSideVoice(kings, handicap, first)));
        for (const std::string& key : keys) {
            const std::string own = CharacterVoiceSubfolder(key, folder);
            for (const char* name : {kGreetingVoice, kRightAnswerVoice, kWrongAnswerVoice}) paths.insert(own + name);
            for (const auto& [kind, name] : game_end_sounds())
                paths.insert((kind == end_sound::character_folder ? own : folder) + name);
            for (const std::string& name : move_files) paths.insert(MoveVoiceFolder(key, folder) + name);
        }
    }
    for (int t = 0; t < static_cast<int>(kTeachers.size()); ++t) {
        paths.insert("wav/" + TeacherNameVoice(t));
        for (unsigned pick = 0; pick < 4; ++pick) paths.insert("wav/" + TeacherGreetingVoice(t, pick));
    }
    for (const std::string& key : keys) {
        if (key.empty()) continue;
        for (const std::string& clip : CommentClipNames()) paths.insert("wav/" + key + "/k" + clip + ".wav");
    }
    for (const meijin_dojo_voice& holder : kMeijinDojoVoices)
        for (const char* name : {kMeijinDojoProblemVoice, kMeijinDojoRightVoice, kMeijinDojoWrongVoice})
            paths.insert(std::string("wav/") + holder.key + "/" + name);
    paths.insert(kDojoRemarkVoice);
    // The silence comes from sox too.
    for (const std::string& path : paths)
        if (path.ends_with("/blank.wav")) sox_made.insert(path);
    for (const std::string& path : sox_made) paths.erase(path);
    return paths;
}

TEST(VoicePaths, EveryPathTheProgramPlaysIsLaidOut) {
    if (!tool_present("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed: the build made no voices";
    std::set<std::string> sox_made;
    std::set<std::string> paths = playable_paths(sox_made);
    if (tool_present("sox")) paths.insert(sox_made.begin(), sox_made.end());
    std::set<std::string> folders;
    for (const std::string& path : paths) {
        folders.insert(path.substr(0, path.rfind('/')));
        std::string why;
        EXPECT_TRUE(mono_pcm16_with_sound(path, why)) << path << ": " << why;
    }
    std::cout << paths.size() << " wav paths in " << folders.size() << " folders\n";
    // The eight characters, the two teachers and the six title-holders each have a folder.
    EXPECT_GE(folders.size(), kCharacters.size() + kTeachers.size() + std::size(kMeijinDojoVoices));
}

// Every character has a line for every comment clip and for what it says at a game's start and end, in words of
// its own: no two say their praise alike.
TEST(VoicePaths, EveryCharacterHasItsOwnLines) {
    std::set<std::string> praise, greeting, loss;
    for (const character_row& c : kCharacters) {
        for (const std::string& clip : CommentClipNames())
            EXPECT_FALSE(CharacterLine("", c.key, clip).empty()) << c.key << " k" << clip;
        // The greeting and the game's end, which a character says in the read-aloud voice.
        for (const char* file : {"start.wav", "haya_win.wav", "haya_lose.wav"})
            EXPECT_FALSE(SpeakerLine("", c.key, file).empty()) << c.key << " " << file;
        praise.insert(CharacterLine("", c.key, "020"));
        greeting.insert(SpeakerLine("", c.key, "start.wav"));
        loss.insert(SpeakerLine("", c.key, "haya_lose.wav"));
    }
    EXPECT_EQ(praise.size(), kCharacters.size());
    EXPECT_EQ(greeting.size(), kCharacters.size());
    EXPECT_EQ(loss.size(), kCharacters.size());
    EXPECT_NE(CharacterLine("", "toku", "030"), CharacterLine("", "aoi", "030"));
}

// The clip lists the test relies on name what the choosers play: the opening comments, the teaching advice,
// the hint by piece, the praise range and the two halves of a clip read around a move.
TEST(VoicePaths, CommentClipListCoversEveryChooser) {
    const std::vector<std::string> clips = CommentClipNames();
    const std::set<std::string> unique(clips.begin(), clips.end());
    EXPECT_EQ(unique.size(), clips.size());
    for (const char* clip : {"001", "019", "020", "030", "040", "103", "109", "117", "130", "303", "304", "505",
                             "823", "201a", "201b", "306a", "306b", "901a", "911b"})
        EXPECT_TRUE(unique.count(clip)) << clip;
    for (const char* absent : {"031", "306", "201", "827"}) EXPECT_FALSE(unique.count(absent)) << absent;
}

}  // namespace
