// The board view's voices: thin members over the read-aloud and commentary rules of play/, queued on the
// view's sound player in mode 0.
#include "app/haya_view.h"

#include "play/move_voice.h"
#include "platform/folders.h"

std::string CHayaView::VoiceFolder() { return std::string(SoundSettings::VoiceFolder(Settings().sound.voice)); }

std::string CHayaView::CharacterVoiceFolder(const std::string& key) {
    return GetCharacterVoiceFolder(key, VoiceFolder());
}

commentary_context CHayaView::VoiceContext() {
    commentary_context c;
    c.program_folder = GetProgramFolder();
    c.voice_folder = VoiceFolder();
    c.queue = [this](const std::string& path) { m_sound.Play(path, SoundMode::queue); };
    if (ThinkController* t = Controller()) {
        c.style_key = t->GetStyleKey();
        c.board = &t->board();
        c.line = t->chosen_line();
        c.value = t->value();
        c.last_move = t->LastMove();
        c.book_comment = t->LastJosekiComment();
        c.record = &t->record();
        c.current = t->current_node();
    }
    c.first_is_human = m_painter.Position().player_kinds[0] == 1;
    return c;
}

void CHayaView::QueueMoveVoice(const std::string& move_text, const std::string& key) {
    ::QueueMoveVoice([this](const std::string& path) { m_sound.Play(path, SoundMode::queue); }, move_text,
                     GetProgramFolder() + MoveVoiceFolder(key, VoiceFolder()));
}

bool CHayaView::PlayCharacterClip(const std::string& clip, bool once) {
    return ::PlayCharacterClip(VoiceContext(), clip, once);
}

void CHayaView::QueueWav(const std::string& name) { ::QueueWav(VoiceContext(), name); }

void CHayaView::SpeakClipWithMove(const std::string& clip, const std::string& move_text) {
    ::SpeakClipWithMove(VoiceContext(), clip, move_text);
}

void CHayaView::SpeakAfterEngineMove() { ::SpeakAfterEngineMove(VoiceContext()); }
void CHayaView::SpeakAfterMove() { ::SpeakAfterMove(VoiceContext()); }
void CHayaView::SpeakGameEnd() { ::SpeakGameEnd(VoiceContext()); }
void CHayaView::SpeakMisc() { ::SpeakMisc(VoiceContext()); }
