#pragma once
// CTsumiDispDialog "詰み探索結果": a mate check's result with the buttons "別解探索" (another solution) and
// "結果を棋譜に追加" (append the solution to the record), each acting only when allowed.
#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

class CTsumiDispDialog final : public QDialog {
public:
    explicit CTsumiDispDialog(QWidget* parent = nullptr);

    // The text and whether adding it is allowed, before the dialog runs.
    void SetResult(const std::string& text, bool add_allowed);
    void SetAnotherAllowed(bool allowed);
    int exec() override;

    bool AddRequested() const { return m_add_requested; }
    bool AnotherRequested() const { return m_another_requested; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* AnotherButton() const { return m_another; }
    QString Text() const;

private:
    std::string m_text;
    bool m_add_requested = false;
    bool m_add_allowed = false;
    bool m_another_requested = false;
    bool m_another_allowed = false;
    QPlainTextEdit* m_edit;
    QPushButton* m_another;
    QPushButton* m_add;
};
