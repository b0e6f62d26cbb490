#pragma once
// The two small dialogs of the mate-problem battle and the problem books: CSelectABDialog asks between two
// buttons, CKaisetsuDispDialog shows a commentary with "手順再生" (OK) and "閉じる".
#include "play/init_dialog.h"

#include <array>
#include <string>

class CSelectABDialog : public CInitDialog {
public:
    CSelectABDialog(std::string caption, std::string line1, std::string line2, std::string a, std::string b,
                    QWidget* parent = nullptr);
    // 0 button A, 1 button B, 2 closed without either.
    int Choice() const { return m_choice; }

protected:
    void OnInitDialog() override;

private:
    std::string m_texts[5];
    int m_choice = 2;
};

class CKaisetsuDispDialog : public CInitDialog {
public:
    explicit CKaisetsuDispDialog(QWidget* parent = nullptr);
    void SetText(const std::string& text) { m_text = text; }

protected:
    void OnInitDialog() override;

private:
    std::string m_text;
};

// The battle's quiz levels (none exist: the quiz table is empty, so nothing opens these two).
struct QuizQuestion {
    std::string question;
    std::string answers[3];  // the first is the right one
    std::string explanation;
};

// CQuizQuestionDialog, "女流棋士クイズ": the question and its three answers in a shuffled order.
class CQuizQuestionDialog : public CInitDialog {
public:
    explicit CQuizQuestionDialog(QWidget* parent = nullptr);
    // Fills the dialog with the question, its answers in `order` (order[i] = the stored answer shown i-th).
    void SetQuestion(const QuizQuestion& q, const std::array<int, 3>& order);
    bool Right() const { return m_right; }

protected:
    void OnInitDialog() override;

private:
    std::string m_question;
    std::string m_answers[3];
    int m_right_index = -1;
    bool m_right = false;
};

// CQuizAnsDialog: "正解！" or "不正解" with the explanation.
class CQuizAnsDialog : public CInitDialog {
public:
    CQuizAnsDialog(bool right, std::string text, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;

private:
    bool m_right;
    std::string m_text;
};

// The shown order of the three answers: (0, 1, 2) shuffled by an MT19937 seeded with `seed`, swapping position
// k = 1, then 2, with a uniform index 0..k.
std::array<int, 3> ShuffleOrder(unsigned seed);
