#pragma once
// The lesson dialogs: the contents of a course with a preview of the chosen section (CKouzaMokujiDialog), the
// search of the lesson database for the board position (CKouzaSearchDialog) and the chooser among several
// lessons (CKouzaSelectDialog).
#include "records/kifu_position.h"
#include "records/kifu_tree.h"
#include "training/lesson_library.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Where the lesson dialogs find their files: the program folder's kouza/ and the cache in the user folder.
struct lesson_folders {
    std::string kouza;       // ends with '/'
    std::string cache;       // the contents cache file
    std::string user_ini;
};

class CKouzaMokujiDialog final : public QDialog {
public:
    // course 0..2 is the course whose contents open expanded.
    CKouzaMokujiDialog(const lesson_folders& folders, int course, double scale, QWidget* parent = nullptr);

    // After OK: the lesson record with the chosen section's label and file.
    const kifu_tree& Record() const { return m_record; }
    const std::string& ChosenLabel() const { return m_label; }
    const std::string& ChosenFile() const { return m_file; }

    // Tests: the tree, the preview's text and whether it shows a diagram.
    QTreeWidget* Tree() const { return m_tree; }
    std::string PreviewText() const;
    bool PreviewHasDiagram() const;
    // Selects the item by its path of shown texts from the course; false when there is none.
    bool SelectPath(const std::vector<std::string>& texts);
    void PressOk() { OnOK(); }

private:
    void Fill(const std::vector<lesson_item>& items, QTreeWidgetItem* parent);
    void LoadState();
    void SaveState(const LessonEntry& entry);
    void Preview();
    // Reads and parses a section's lesson record; false (the read error shown) when it does not read.
    bool ReadSection(const LessonEntry& entry);
    const LessonEntry* EntryOf(const QTreeWidgetItem* item) const;
    void OnOK();

    lesson_folders m_folders;
    int m_course;
    double m_scale;
    lesson_contents m_contents;
    kifu_tree m_record;
    std::string m_label, m_file;
    QTreeWidget* m_tree;
    QLabel* m_diagram;
    QPlainTextEdit* m_text;
};

// Looks the position up in the lesson database ("講座を検索"): one hit gives its file, several the chooser's.
class CKouzaSearchDialog final : public QDialog {
public:
    CKouzaSearchDialog(const lesson_folders& folders, const kifu_position& position, QWidget* parent = nullptr);

    // The search itself: false (with the box of no hit, or the chooser cancelled) when nothing was found.
    bool FindLessonsForPosition(bool exact);
    const std::string& FoundFile() const { return m_found_file; }
    const std::string& FoundName() const { return m_found_name; }

private:
    lesson_folders m_folders;
    kifu_position m_position;
    std::string m_found_file, m_found_name;
};

class CKouzaSelectDialog final : public QDialog {
public:
    CKouzaSelectDialog(const std::vector<LessonListItem>& items, QWidget* parent = nullptr);
    // The chosen row after OK, -1 when none was selected.
    int ChosenRow() const { return m_row; }
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list;
    int m_row = -1;
};

// The lesson reader's error box: "エラー：定跡講座ファイルの読み込みに失敗しました。" and the full path.
void ShowLessonReadError(const std::string& path, QWidget* owner);
