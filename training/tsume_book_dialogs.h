#pragma once
// The problem books' dialogs: CBookSelectDialog, "詰将棋コレクション", chooses a book by its title and cover;
// CTsumeBookDialog, "詰棋問題選択", works through a book in chapters of 25 on a 5 x 5 panel.
#include "play/init_dialog.h"
#include "training/problem_books.h"
#include "training/problem_grid_dialog.h"

#include <QImage>

class QCheckBox;
class QListWidget;

class CBookSelectDialog : public CInitDialog {
public:
    // Loads the book list (rebuilt from the book folders when `rebuild`) and the stored choice.
    CBookSelectDialog(const book_folders& where, bool rebuild, QWidget* parent = nullptr);
    // The chosen book's folder and title; empty when the list is empty.
    std::pair<std::string, std::string> GetSelectedBook() const;
    const std::vector<BookEntry>& Books() const { return m_books; }
    void OnBookChange(int row);

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    void LoadCover();
    void SaveSelection() const;

    book_folders m_where;
    std::vector<BookEntry> m_books;
    int m_selected = 0;
    int m_show_at_start = 1;
    QImage m_cover;
    QListWidget* m_list;
    QWidget* m_cover_area;
    QCheckBox* m_show;
};

class CTsumeBookDialog : public CProblemGridDialog {
public:
    // The book `folder` with its title; its progress loaded from "books/save/<folder>.ini".
    CTsumeBookDialog(const book_folders& where, const std::string& folder, const std::string& title,
                     QWidget* parent = nullptr);

    void OnShowAnswer();

protected:
    void accept() override;
    void SaveProgress() override;
    kifu_tree LoadProblem(int chapter, int number) const override;
    std::string ChapterLabel(int chapter) const override;
    std::string PicturePath(int chapter) const override;
    void Refresh() override;

private:
    book_folders m_where;
    std::string m_folder;
    QWidget* m_ok;
    QWidget* m_answer_button;
};
