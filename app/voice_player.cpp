#include "app/voice_player.h"

#include "app/sound_player.h"
#include "app/frame_bars.h"
#include "app/view_host.h"
#include "display/ban_painter.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/folders.h"
#include "play/move_voice.h"
#include "play/speech_lines.h"

std::string VoicePlayer::VoiceFolder() {
    return std::string(SoundSettings::VoiceFolder(v.settings().sound.voice));
}

std::string VoicePlayer::CharacterVoiceFolder(const std::string& key) {
    return GetCharacterVoiceFolder(key, VoiceFolder());
}

commentary_context VoicePlayer::Context() {
    commentary_context c;
    c.program_folder = GetProgramFolder();
    c.voice_folder = VoiceFolder();
    c.queue = [this](const std::string& path) { v.sound.Play(path, SoundMode::queue); };
    if (ThinkController* t = v.think) {
        c.style_key = t->GetStyleKey();
        c.say = [this, key = c.style_key](const std::string& words) {
            if (v.bars) v.bars->ShowSpeech(SpeechText(key, words));
        };
        c.board = &t->board();
        c.line = t->chosen_line();
        c.value = t->value();
        c.last_move = t->LastMove();
        c.book_comment = t->LastJosekiComment();
        c.record = &t->record();
        c.current = t->current_node();
    }
    c.first_is_human = v.painter.Position().player_kinds[0] == 1;
    return c;
}

void VoicePlayer::QueueMoveVoice(const std::string& move_text, const std::string& key) {
    ::QueueMoveVoice([this](const std::string& path) { v.sound.Play(path, SoundMode::queue); }, move_text,
                     GetProgramFolder() + MoveVoiceFolder(key, VoiceFolder()));
}

bool VoicePlayer::PlayCharacterClip(const std::string& clip, bool once) {
    return ::PlayCharacterClip(Context(), clip, once);
}

void VoicePlayer::QueueWav(const std::string& name) { ::QueueWav(Context(), name); }

void VoicePlayer::SpeakClipWithMove(const std::string& clip, const std::string& move_text) {
    ::SpeakClipWithMove(Context(), clip, move_text);
}

void VoicePlayer::SpeakAfterEngineMove() { ::SpeakAfterEngineMove(Context()); }
void VoicePlayer::SpeakAfterMove() { ::SpeakAfterMove(Context()); }
void VoicePlayer::SpeakGameEnd() { ::SpeakGameEnd(Context()); }
void VoicePlayer::SpeakMisc() { ::SpeakMisc(Context()); }
