#pragma once
// CChallengeDialog "女流と七番勝負": the running match of the chosen professional and handicap as marks, the
// pair's counters, the professional's picture and chat line for the score, and the voices of the game. The
// [challenge] state is read when the object is built and written whenever it ends, after 挑戦 and 終了 alike.
#include <functional>
#include <string>

#include <QImage>

#include "play/challenge_match.h"
#include "play/init_dialog.h"

class QComboBox;
class QLabel;
class QPushButton;

class CChallengeDialog : public CInitDialog {
public:
    // ini_path is "user.ini"; program_folder (ending in '/') holds bmp/<key>/challenge/.
    CChallengeDialog(std::string ini_path, std::string program_folder, QWidget* parent = nullptr);
    ~CChallengeDialog() override;

    void LoadState();
    void SaveState();
    ChallengeRecords& Records() { return m_state; }
    // The keys of the professionals chosen in the two voice combos (empty before the window opened).
    std::string ReadAloudKey() const;
    std::string ByoyomiKey() const;

    // The game end of a match game: counts the result of the pair in [challenge] and, after the user's fourth
    // win, offers the wallpaper (a save dialog, then the scrambled wp<h>.dat copied to the chosen file).
    static void RecordGameResult(const std::string& ini_path, const std::string& program_folder, int professional,
                                 int handicap, int winner, int user_side, QWidget* parent);
    // Tests: answers the wallpaper's save dialog (false: cancelled) in place of the file dialog.
    static void SetWallpaperPathForTest(std::function<bool(std::string& path)> answer);

protected:
    void OnInitDialog() override;
    // "挑戦": the unlock rule, then a finished match makes way for a new one.
    void accept() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnSelectPlayer();
    void OnSelectHandicap();
    void OnGiveUp();
    void OnResetRecords();
    // The controls into the fields, then the texts and the picture of the record shown.
    void Refresh();

    std::string m_ini_path;
    std::string m_program_folder;
    ChallengeRecords m_state;
    std::vector<std::string> m_read_aloud_keys;
    std::vector<std::string> m_byoyomi_keys;
    QImage m_picture;
    QComboBox* m_player = nullptr;
    QComboBox* m_handicap = nullptr;
    QComboBox* m_read_aloud = nullptr;
    QComboBox* m_byoyomi = nullptr;
    QLabel* m_marks = nullptr;
    QLabel* m_line = nullptr;
    QLabel* m_matches = nullptr;
    QLabel* m_won = nullptr;
    QLabel* m_rate = nullptr;
};
