#include "play/game_loop_rules.h"

#include <cstdio>

namespace {

constexpr std::string_view kPieceSounds[] = {"", "koma_s1.wav", "koma_s2.wav", "koma_b1.wav", "koma_b2.wav"};

// Characters whose faces have the middle steps 4 and 5 (outside character games).
constexpr std::string_view kFiveFaceKeys[] = {"tsugumi", "kohaku", "kozue", "akebi", "mizuha", "suzuran", "ajisai"};

}  // namespace

std::string ThinkingText(const std::string& name) { return (name.empty() ? std::string("疾風") : name) + "が思考中です"; }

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
                sounds = {{f::voice_folder, "tsumi.wav", SoundMode::replace}, {f::voice_folder, "blank.wav", SoundMode::queue}};
                break;
            case reason_time:
                if (c.byoyomi_voices && c.loser_byoyomi >= 1) {
                    sounds = {{f::byoyomi_folder, "10.wav", SoundMode::replace}, {f::voice_folder, "jikangire.wav", SoundMode::queue}};
                } else {
                    sounds = {{f::voice_folder, "jikangire.wav", SoundMode::replace}};
                }
                sounds.push_back({f::voice_folder, "blank.wav", SoundMode::queue});
                break;
            case reason_repetition:
                sounds = {{f::voice_folder, "sennichi.wav", SoundMode::replace}, {f::voice_folder, "blank.wav", SoundMode::queue}};
                break;
            case reason_jishogi:
                sounds = {{f::voice_folder, "jishogi.wav", SoundMode::replace}, {f::voice_folder, "blank.wav", SoundMode::queue},
                          {f::voice_folder, "blank.wav", SoundMode::replace}};
                break;
            default:
                sounds = {{f::voice_folder, "blank.wav", SoundMode::replace}};
                break;
        }
    }
    if (!c.master_dojo_next_move && c.exactly_one_human && c.greeting) {
        const bool engine_won = c.loser_is_human || c.loser == kNoLoser;
        sounds.push_back({f::character_folder, engine_won ? "haya_win.wav" : "haya_lose.wav", SoundMode::queue});
    }
    return sounds;
}

timeout_action TimeoutAction(const GameClock& after, bool side_is_human, int think_limit_ms) {
    if (after.IsUntimed() || after.units_left() >= 0) return timeout_action::none;
    return side_is_human || think_limit_ms < 1001 ? timeout_action::lose : timeout_action::force_move;
}

int SaveQuestionString(bool ask_flag, bool record_has_moves, bool from_current, int shown_ply, int last_ply,
                       bool branching) {
    if (!ask_flag || !record_has_moves) return 0;
    if (!from_current) return 4;
    return shown_ply < last_ply && !branching ? 5 : 0;
}

bool FlipForHuman(const std::array<int, 2>& kinds, bool link_open, bool flipped) {
    if (kinds[0] == kinds[1] || link_open) return false;
    const bool human_first = kinds[0] == 1;
    return human_first == flipped;
}

std::optional<game_over> RepetitionGameOver(repetition_result result, int mover, int side_to_move) {
    switch (result) {
        case repetition_result::mover_loses: return game_over{mover, reason_perpetual_check};
        case repetition_result::side_to_move_loses: return game_over{side_to_move, reason_perpetual_check};
        case repetition_result::draw: return game_over{kNoLoser, reason_repetition};
        default: return std::nullopt;
    }
}

std::optional<game_over> JishogiGameOver(int judgement, int side_to_move) {
    if (side_to_move == 0 && judgement == 1) return game_over{-1, reason_jishogi};
    if (side_to_move != 0 && judgement == 2) return game_over{0, reason_jishogi};
    if (judgement == 3) return game_over{kNoLoser, reason_jishogi};
    return std::nullopt;
}

std::optional<kifu_node_data> GameResultNode(int loser, int reason) {
    if (loser == 0 || loser == -1) return kifu_node_data::set_result_side(node_result, result_resign, loser);
    if (loser == kNoLoser && reason == reason_repetition) return kifu_node_data::set_result(node_result, result_repetition);
    if (loser == kNoLoser && reason == reason_jishogi) return kifu_node_data::set_result(node_result, result_jishogi);
    return std::nullopt;
}

std::string ReviewQuestionText(int n, const std::string& notation, const std::string& first_of_line) {
    std::string text = "敗着はおそらく、" + std::to_string(n) + "手目の" + notation + "です。";
    if (first_of_line.find("▲") != std::string::npos || first_of_line.find("△") != std::string::npos)
        text += "\n推薦手は" + first_of_line + "です。";
    else if (first_of_line.find("パス") != std::string::npos)
        text += "\n落ち着いて指したい局面ですね。";
    text += "\n" + std::to_string(n) + "手目の直前から継続して対局を行いますか？";
    return text;
}

std::string CloseRefusalText(ViewMode mode) {
    switch (mode) {
        case ViewMode::idle: case ViewMode::board_edit: case ViewMode::printing: case ViewMode::story: return {};
        case ViewMode::lesson: return "定跡講座中は疾風を終了できません\n講座ウィンドウを閉じてください";
        case ViewMode::book_edit: return "定跡編集中は疾風を終了できません\n定跡編集を終了させてください";
        case ViewMode::consideration: return "検討モード中は疾風を終了できません\n検討ウィンドウを閉じてください";
        case ViewMode::game_viewing: return "棋譜鑑賞中は疾風を終了できません\n棋譜鑑賞ウィンドウを閉じ、鑑賞終了を選択してください";
        default: return "対局中は疾風を終了できません";
    }
}
