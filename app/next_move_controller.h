#pragma once
// The next-move training modes: the next-move battle, the master dojo's two halves, the opening next-move quiz
// and the next-move machine. Each plays one position as a game; the moves these modes judge end the game at
// once, before the engine replies. The view is its host: the painter, the mode flags, the training game's
// start (TrainingController), the replay and the sounds.
#include "game/move_comment_table.h"
#include "play/game_loop_rules.h"
#include "records/kifu_tree.h"
#include "search/tsugi_gen.h"
#include "training/itte_battle.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct view_host;

class NextMoveController {
public:
    explicit NextMoveController(view_host& view) : v(view) {}

    // 40155 次の一手バトル, 40184 定跡次の一手, 40214 実戦次の一手, 40189 / 40191 名人戦道場 詰将棋編 / 次の一手編.
    void OnItteBattle();
    void OnJosekiTsuginoItte();
    void OnTsugiMachine();
    void OnMeijinDojoTsume();
    void OnMeijinDojoItte();
    // The moves judged at once: the game's end for the move just made, before the engine could reply.
    std::optional<game_over> NextMoveRule();
    // The result box of these modes: its text and caption (an empty caption: no box).
    void NextMoveResultText(int loser, int reason, std::string& text, std::string& caption);
    // After the result box: the battle's rating, the quiz's verdict and retry.
    void NextMoveGameOver();
    // The battle's state (built with its files on first use).
    ItteBattleState& ItteBattleCourses();
    // Tests: the next-move machine's generator settings pass through `adjust`.
    static void SetTsugiMachineSettingsForTest(std::function<void(tsugi_settings&)> adjust);

private:
    // Shows the quiz's question: the line that led to it, at its end.
    void ShowQuizQuestion();
    // Puts the user's game back as it was before the quiz (a quiz that could not start).
    void RestoreQuizUserGame();
    // Ends the quiz on its own record: the question's line and the move played.
    void LeaveQuizOnAnswer();

    view_host& v;
    std::unique_ptr<ItteBattleState> m_itte_battle;
    struct {
        int chosen = -1;
        kifu_tree question;
        move_word answer = 0;
        std::string explanation;
        MoveCommentTable table;  // the answer, its explanation and the other right moves with their texts
        int judgement = 2;  // 2 open, 0 right, 1 wrong
        std::string result_text;
        bool retry = false;  // the retry question was answered Yes: the same question again
        // The user's game, put back should the quiz not start: the quiz plays on a record of its own.
        struct {
            bool held = false;
            kifu_tree record;
            int ply = 0;
            bool ask_to_save = false;
            bool flipped = false;
            QString title;
        } user;
    } m_quiz;
    std::string m_master_voice_key;   // the next-move half's holder voice
    std::string m_tsugi_answer_text;  // the machine's expected move in notation
    kifu_tree m_master_mate_answer;   // the mate half's problem with its mate, for a wrong answer's text
};
