#pragma once
// The words the characters and teachers speak, for the window to show beside their voices (a user without sound
// hears nothing). Each speaker of the comment clips has "wav/<key>/lines.txt": one line a clip, its file name
// without ".wav", a tab, the words. Qt-free.
#include <string>

// The words of a speaker's clip ("020", "201a"); empty when the speaker has no line for it.
std::string CharacterLine(const std::string& program_folder, const std::string& key, const std::string& clip);
// The words of any voice file the speaker is heard by ("start.wav", "wav/suzuran/s061.wav": the folder does not
// count, since a character may borrow the read-aloud voice); empty when the speaker has no line for it.
std::string SpeakerLine(const std::string& program_folder, const std::string& key, const std::string& file);

// The name a speaker is shown by (a character's or a teacher's), empty for any other key.
std::string SpeakerName(const std::string& key);

// The words as the window shows them: 「words」 after the speaker's name when it has one.
std::string SpeechText(const std::string& key, const std::string& words);
