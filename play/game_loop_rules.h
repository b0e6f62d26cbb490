#pragma once
// The rules of the game loop that need no window: piece sounds, the character's face for an evaluation, the
// read-aloud side word, the decisions of the start, the clock and the end of a game, and their texts.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_clock.h"
#include "game/repetition.h"
#include "game/view_mode.h"
#include "play/sound_mode.h"
#include "records/kifu_tree.h"

// UM_GAME_OVER: the losing side word, or kNoLoser for a draw; and the reason.
inline constexpr int kNoLoser = 999;
enum game_over_reason : int {
    reason_resign = 0,
    reason_mate = 1,
    reason_time = 2,
    reason_repetition = 3,
    reason_jishogi = 4,
    reason_perpetual_check = 5,
    reason_quiz_right = 1000,
    reason_quiz_wrong = 1001,
};

// The status texts of a running game: the user's turn, and the opponent who thinks named as the game names it
// ("清瀬沙耶が思考中です"; 疾風 when the game gave no name).
inline constexpr const char* kYourTurnText = "あなたの手番です";
std::string ThinkingText(const std::string& name);

// The piece sound of a move sound kind 0..4: "" (none), "koma_s1.wav", "koma_s2.wav", "koma_b1.wav",
// "koma_b2.wav"; "" outside the table.
std::string_view PieceSoundName(int kind);

// The evaluation a character's face follows: the engine's value from its own side (negated when the engine
// plays second), raised by 770, 950 or 1720 in a dojo game at the challenge's handicap 1, 2 or 3.
int FaceValue(int value, bool engine_is_first, bool dojo, int dojo_handicap);
// The face digit '1'..'7' of a character for that value (see the table in the source).
char FaceDigit(std::string_view style_key, int value, bool character_game);

// The side word of the read-aloud: "semekata.wav"/"gyokukata.wav" when the position lacks a king (a mate
// problem), else "sente.wav"/"gote.wav" in an even game and "shitate.wav"/"uwate.wav" with a handicap.
std::string_view ReadAloudSideVoice(bool both_kings, int handicap, bool mover_is_first);

// The result box of a game's end (caption "対局終了"): for a loser 0 or -1 the reason's words, then
// "\n\n%d 手をもちまして %s の勝ちです" with the ply and the winner's name; "千日手です" for a repetition and
// "持将棋規定により引き分けです" for a drawn jishogi. names: first player, second player.
std::string GameOverText(int loser, int reason, int ply, const std::array<std::string, 2>& names);
inline constexpr const char* kGameOverCaption = "対局終了";

// Sounds of a character's voice folder: the greeting at a game's start and the verdict on an answer.
inline constexpr const char* kGreetingVoice = "start.wav";
inline constexpr const char* kRightAnswerVoice = "k827.wav";
inline constexpr const char* kWrongAnswerVoice = "k829.wav";
// The dojo master's remark late in a long game, under the program folder.
inline constexpr const char* kDojoRemarkVoice = "wav/hagi/atonanpun.wav";

// One sound of a game's end: the folder it is taken from, the file and the sound player's mode.
struct end_sound {
    enum folder_kind { voice_folder, byoyomi_folder, character_folder };
    folder_kind folder;
    std::string name;
    SoundMode mode;
    friend bool operator==(const end_sound&, const end_sound&) = default;
};

// What decides the end sounds of an ordinary game.
struct end_sound_context {
    int loser = kNoLoser;
    int reason = reason_resign;
    bool byoyomi_voices = false;   // sound page "byoyomi"
    int loser_byoyomi = 0;         // the byo-yomi the loser's clock shows (60 in consideration)
    bool story = false;            // story games speak for themselves
    bool master_dojo_next_move = false;
    bool exactly_one_human = false;
    bool greeting = false;         // sound page "aisatsu"
    bool loser_is_human = false;
};

// The end sounds of a game in the modes without sounds of their own, in playing order.
std::vector<end_sound> GameEndSounds(const end_sound_context& context);

// What a clock update does about the side to move's time: nothing, the side loses on time, or (an engine with
// a think limit above 1000 ms) the engine is made to move at once.
enum class timeout_action { none, lose, force_move };
timeout_action TimeoutAction(const GameClock& after, bool side_is_human, int think_limit_ms);

// The save question before a normal game: 0 none, else the number of its string (4 the whole record is lost,
// 5 the moves after the shown position are lost).
int SaveQuestionString(bool ask_flag, bool record_has_moves, bool from_current, int shown_ply, int last_ply,
                       bool branching);

// Whether the board turns so that the human of a human-computer game plays from the bottom.
bool FlipForHuman(const std::array<int, 2>& player_kinds, bool link_open, bool flipped);

// A game end as UM_GAME_OVER carries it.
struct game_over {
    int loser = kNoLoser;
    int reason = reason_resign;
    friend bool operator==(const game_over&, const game_over&) = default;
};

// The end a repetition calls for, given the side words of the mover and of the side to move; none without one.
std::optional<game_over> RepetitionGameOver(repetition_result result, int mover, int side_to_move);

// The end a jishogi judgement (1 first player's claim holds, 2 second player's, 3 draw) calls for with a side
// word to move; none when the claim does not hold and the game goes on.
std::optional<game_over> JishogiGameOver(int judgement, int side_to_move);
inline constexpr const char* kNoJishogiText = "持将棋ではありません";
inline constexpr const char* kNoJishogiCaption = "持将棋判定";

// The result node a game end appends: 投了 with the losing side for any loss, 千日手 and 持将棋 for those
// draws; none for other ends.
std::optional<kifu_node_data> GameResultNode(int loser, int reason);

// The post-game review's question: the losing move n with its notation, the recommended move from the line
// stored before it (or a word for a pass, or nothing), and the offer to play on from before move n.
std::string ReviewQuestionText(int n, const std::string& notation, const std::string& first_of_line);
inline constexpr const char* kReviewCaption = "敗着指摘";
// The question before the user's resignation.
inline constexpr const char* kResignQuestion = "投了しますか？";
inline constexpr const char* kResignCaption = "確認";
// The close of the program during a game against the computer.
inline constexpr const char* kResignAndQuitQuestion = "対局中です\n投了して疾風を終了しますか？";

// Why the program may not close in a view mode (caption "注意"); empty for the modes that may close after
// their checks (0, 13) or decide otherwise (4 board edit asks, 6 print preview closes the preview). A story
// problem in mode 1 asks before this text applies.
std::string CloseRefusalText(ViewMode mode);
