#pragma once
// CRatingDialog "レーティング戦": the current profile's ratings, games and statistics and the next opponent, with
// the time control to play; CRatingInitDialog asks the user's strength the first time.
#include <QListWidget>
#include <QTreeWidget>

#include "play/init_dialog.h"

class QComboBox;
class QLabel;
class Rating;

// The three lists: plain list controls attached to the dialog's items.
class CRatingListCtrl : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
};
class CRatingSenkeiListCtrl : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
};
class CRatingOponentListCtrl : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
};

// "レーティング戦　初期設定": the user's strength among LevelName(2), LevelName(4) .. LevelName(24).
class CRatingInitDialog : public CInitDialog {
public:
    explicit CRatingInitDialog(QWidget* parent = nullptr);
    // The chosen entry; the ratings it stands for are 200 * (index + 1).
    int Index() const { return m_index; }
    int Value() const { return 200 * (m_index + 1); }

protected:
    void OnInitDialog() override;

private:
    void OnSelectLevel();
    QComboBox* m_level = nullptr;
    int m_index = 0;
};

class CRatingDialog : public CInitDialog {
public:
    // Works on the view's store; a profile set up afresh is saved at once.
    explicit CRatingDialog(Rating& rating, QWidget* parent = nullptr);
    // Fills every text and list from the current profile.
    void Refresh();

    // Tests: answers the initial-strength dialog of 成績クリア (-1: cancelled) and replaces the modal chart.
    static void SetInitAnswerForTest(int (*answer)());
    static void SetSkillDialogHookForTest(void (*hook)(QDialog&));

protected:
    void OnInitDialog() override;

private:
    void OnSelectTimeControl();
    void OnClearRecords();
    void OnSkillAnalysis();

    Rating& m_rating;
    QComboBox* m_time = nullptr;
    QLabel* m_current = nullptr;
    QLabel* m_best = nullptr;
    QLabel* m_win_streak = nullptr;
    QLabel* m_loss_streak = nullptr;
    QLabel* m_results = nullptr;
    QLabel* m_next = nullptr;
    CRatingListCtrl* m_games = nullptr;
    CRatingSenkeiListCtrl* m_by_opening = nullptr;
    CRatingOponentListCtrl* m_by_opponent = nullptr;
};

// Sets every profile up afresh at the initial dialog's value, profile 0 current, and saves.
void SetUpAllRatingProfiles(Rating& rating, int value);
// Runs the initial dialog (or its test answer); the value chosen, -1 when cancelled.
int AskInitialRating(QWidget* parent);
