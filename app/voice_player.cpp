#include "app/voice_player.h"

#include "app/haya_view.h"
#include "play/move_voice.h"
#include "platform/folders.h"

std::string VoicePlayer::VoiceFolder() {
    return std::string(SoundSettings::VoiceFolder(v.Settings().sound.voice));
}

std::string VoicePlayer::CharacterVoiceFolder(const std::string& key) {
    return GetCharacterVoiceFolder(key, VoiceFolder());
}

commentary_context VoicePlayer::Context() {
    commentary_context c;
    c.program_folder = GetProgramFolder();
    c.voice_folder = VoiceFolder();
    c.queue = [this](const std::string& path) { v.Sound().Play(path, SoundMode::queue); };
    if (ThinkController* t = v.Controller()) {
        c.style_key = t->GetStyleKey();
        c.board = &t->board();
        c.line = t->chosen_line();
        c.value = t->value();
        c.last_move = t->LastMove();
        c.book_comment = t->LastJosekiComment();
        c.record = &t->record();
        c.current = t->current_node();
    }
    c.first_is_human = v.Painter().Position().player_kinds[0] == 1;
    return c;
}

void VoicePlayer::QueueMoveVoice(const std::string& move_text, const std::string& key) {
    ::QueueMoveVoice([this](const std::string& path) { v.Sound().Play(path, SoundMode::queue); }, move_text,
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
