#pragma once
// The voices of the board window: moves read aloud and the characters' comments, thin members over the
// read-aloud and commentary rules of play/, queued on the view's sound player. The view is its host: the sound
// page, the sound player, the controller's state and the painter's players.
#include "play/commentary.h"

#include <string>

struct view_host;

class VoicePlayer {
public:
    explicit VoicePlayer(view_host& view) : v(view) {}

    // The read-aloud voice's folder of the sound page, relative ("wav/suzuran/").
    std::string VoiceFolder();
    // The folder of a character's voice under the program folder (an empty key: the read-aloud voice's).
    std::string CharacterVoiceFolder(const std::string& key);
    // Queues the spoken move of a notation text in the read-aloud voice (an empty key) or a character's.
    void QueueMoveVoice(const std::string& move_text, const std::string& key = std::string());
    // Queues wav/<style key>/k<clip>.wav when it exists and, with once, has not played yet; "reset" forgets.
    bool PlayCharacterClip(const std::string& clip, bool once);
    // Queues program folder + "wav/" + name.
    void QueueWav(const std::string& name);
    void SpeakClipWithMove(const std::string& clip, const std::string& move_text);
    // The choosers, from the controller's state: after the engine chose its move, the teaching advice with the
    // human to move, the game's end, the next-move hint.
    void SpeakAfterEngineMove();
    void SpeakAfterMove();
    void SpeakGameEnd();
    void SpeakMisc();

private:
    commentary_context Context();

    view_host& v;
};
