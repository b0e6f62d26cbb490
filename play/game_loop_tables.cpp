#include "play/game_loop_tables.h"

namespace {

constexpr std::string_view kPieceSounds[] = {"", "koma_s1.wav", "koma_s2.wav", "koma_b1.wav", "koma_b2.wav"};

// Characters whose faces have the middle steps 4 and 5 (outside character games).
constexpr std::string_view kFiveFaceKeys[] = {"tsugumi", "kohaku", "kozue", "akebi", "mizuha", "suzuran", "ajisai"};

}  // namespace

std::string_view PieceSoundName(int kind) {
    return kind >= 0 && kind < static_cast<int>(std::size(kPieceSounds)) ? kPieceSounds[kind] : "";
}

int FaceValue(int value, bool engine_is_first, bool dojo, int dojo_handicap) {
    int v = engine_is_first ? value : -value;
    if (dojo) {
        static constexpr int kHandicapBonus[] = {0, 770, 950, 1720};
        if (dojo_handicap >= 1 && dojo_handicap <= 3) v += kHandicapBonus[dojo_handicap];
    }
    return v;
}

char FaceDigit(std::string_view style_key, int v, bool character_game) {
    if (style_key == "hinoki") {
        if (v > 3000) return '1';
        if (v > 1000) return '2';
        if (v > 300) return '3';
        if (v > -300) return '4';
        if (v > -1000) return '5';
        if (v > -3000) return '6';
        return '7';
    }
    bool five_faces = false;
    if (!character_game) {
        for (std::string_view key : kFiveFaceKeys) five_faces = five_faces || key == style_key;
    }
    if (five_faces) {
        if (v > 1000) return '2';
        if (v > -300) return '4';
        if (v > -1000) return '5';
        return '6';
    }
    if (v > 1000) return '2';
    if (v > -1000) return '4';
    return '6';
}

std::string_view ReadAloudSideVoice(bool both_kings, int handicap, bool mover_is_first) {
    if (!both_kings) return mover_is_first ? "semekata.wav" : "gyokukata.wav";
    if (handicap == 0) return mover_is_first ? "sente.wav" : "gote.wav";
    return mover_is_first ? "shitate.wav" : "uwate.wav";
}

std::string GameOverText(int loser, int reason, int ply, const std::array<std::string, 2>& names) {
    const bool has_loser = loser == 0 || loser == -1;
    std::string base;
    if (has_loser) {
        const std::string& winner = names[loser == 0 ? 1 : 0];
        base = "\n\n" + std::to_string(ply) + " 手をもちまして " + winner + " の勝ちです";
    }
    switch (reason) {
        case reason_resign: return (has_loser ? names[loser == 0 ? 0 : 1] : std::string()) + " が投了しました" + base;
        case reason_mate: return "詰みです" + base;
        case reason_time: return "時間切れです" + base;
        case reason_repetition: return "千日手です";
        case reason_jishogi: return has_loser ? "持将棋規定により" + base : "持将棋規定により引き分けです";
        case reason_perpetual_check: return "連続王手の千日手です" + base;
        default: return base;
    }
}

std::vector<end_sound> GameEndSounds(const end_sound_context& c) {
    std::vector<end_sound> sounds;
    using f = end_sound;
    if (!c.story) {
        switch (c.reason) {
            case reason_mate:
                sounds = {{f::voice_folder, "tsumi.wav", 3}, {f::voice_folder, "blank.wav", 0}};
                break;
            case reason_time:
                if (c.byoyomi_voices && c.loser_byoyomi >= 1) {
                    sounds = {{f::byoyomi_folder, "10.wav", 3}, {f::voice_folder, "jikangire.wav", 0}};
                } else {
                    sounds = {{f::voice_folder, "jikangire.wav", 3}};
                }
                sounds.push_back({f::voice_folder, "blank.wav", 0});
                break;
            case reason_repetition:
                sounds = {{f::voice_folder, "sennichi.wav", 3}, {f::voice_folder, "blank.wav", 0}};
                break;
            case reason_jishogi:
                sounds = {{f::voice_folder, "jishogi.wav", 3}, {f::voice_folder, "blank.wav", 0},
                          {f::voice_folder, "blank.wav", 3}};
                break;
            default:
                sounds = {{f::voice_folder, "blank.wav", 3}};
                break;
        }
    }
    if (!c.master_dojo_next_move && c.exactly_one_human && c.greeting) {
        const bool engine_won = c.loser_is_human || c.loser == kNoLoser;
        sounds.push_back({f::character_folder, engine_won ? "haya_win.wav" : "haya_lose.wav", 0});
    }
    return sounds;
}
