#pragma once
// The two small dialogs of the mate-problem battle and the problem books: CSelectABDialog asks between two
// buttons, CKaisetsuDispDialog shows a commentary with "手順再生" (OK) and "閉じる".
#include "play/init_dialog.h"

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
