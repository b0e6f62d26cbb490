#pragma once
// The training modes: mate problems (the mate dojo, the mate battle, the problem books, the mate rating) and
// the level challenges (100 levels, 七段を倒せ), their commands, the start of a training game through the game
// loop, their bookkeeping at the game's end, and the problem-book archives. It gives the training modes their
// host (training_host) over the board view.
#include "play/game_loop_rules.h"
#include "records/kifu_tree.h"
#include "training/training_host.h"

#include <optional>
#include <string>
#include <vector>

struct view_host;
class CProblemGridDialog;

class TrainingController final {
public:
    explicit TrainingController(view_host& view) : v(view) {}

    // 40140 実戦詰将棋道場, 40203 100段階チャレンジ, 40175 七段を倒せ！実戦編.
    void OnTsumeDojo();
    void On100LevelsChallenge();
    void OnRokudanChallenge();
    // 40223 書籍追加: a ".tsb" archive chosen in a file dialog is installed into the user's "books/"; 40220
    // 書籍データ作成: the folder of a chosen "bookinfo.txt" is packed into "<folder>.tsb" beside it.
    void OnAddBook();
    void OnMakeBookArchive();
    // Installs an archive (after a question when `ask`: a file that arrived from outside the dialog) and
    // reports the outcome captioned "メッセージ".
    void InstallBook(const std::string& path, bool ask);
    // The game's end: the active training mode records the outcome and may replace the result text; after the
    // result box, its trophy and the mode's command again (posted, so the game's end finishes first).
    void TrainingResultText(std::string& text);
    void TrainingGameOver();
    // Starts a training game through the game loop (the start message of the training modes).
    // `greet` false: no greeting voice; `message` false: no start box. False when the game did not start.
    bool StartTrainingGame(const GameSetup& setup, const std::string& start_message = std::string(),
                           const std::string& start_caption = "対局開始", bool greet = true, bool message = true);
    // 40154 詰棋バトル; 40217 書籍選択 and 40219 続きから of the problem books.
    void OnTsumeBattle();
    void OnTsumeBookSelect();
    void OnTsumeBookContinue();
    // 40196 詰将棋レーティング戦.
    void OnTsumeMachine();
    // The mate problems' rules in the game: a game past the problem's length is lost; the defender's replies
    // come from the answer record.
    std::optional<game_over> TrainingMoveRule();
    void TrainingGivenMove();

private:
    // The training modes' host over the board view, and its parts.
    training_host ModesHost();
    ViewMode Mode();
    bool AskSaveBeforeProblem();
    void SetRecord(const kifu_tree& record, const kifu_node* node);
    void RecordModeState(training_mode mode, int index, int side);
    std::string UserFolder();
    std::string ProgramFolder();
    double DisplayScale();
    QWidget* DialogParent();
    bool Ponder();
    int SearchThreads();

    // The chosen problem of the battle or a book: its solution with the commentary, or a game against the
    // solution's defence.
    void PlayMateProblem(const CProblemGridDialog& dialog, bool book);
    // A failed mate problem, the game's record from the problem on: what refutes the line played, then the
    // explanation or the `answer` line (both empty: nothing of the answer). Empty when nothing is found.
    std::string WrongMateReason(const std::vector<move_word>& answer, const std::string& explanation);

    view_host& v;
    int m_training_rerun = 0;          // the command to run again after the game's end
    std::string m_training_trophy;     // the award text to show after the result, with its count
    int m_training_trophy_count = 0;
    bool m_training_rating = false;    // the rating's change is shown after the result
    kifu_tree m_mate_answer;           // the answer record of the mate problem being played
    std::vector<move_word> m_rating_answer;  // the rating problem's mate, for a wrong answer's text
};
