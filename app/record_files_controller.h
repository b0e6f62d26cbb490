#pragma once
// Record files in and out: opening (menu, drop, second copy, command line), the save question and its dialogs,
// saving the position, reading a record from the clipboard, and the record, game result and analysis result as
// text on the clipboard. The view is its host: the painter reads and writes the files, the record window and
// the graphs show what was read, the view keeps the record's name and the folder of the last record dialog.
#include <string>

struct view_host;

class RecordFilesController {
public:
    explicit RecordFilesController(view_host& view) : v(view) {}

    // Opens a record file (empty: asks for one), or installs a problem-book archive; idle only. A file that
    // cannot be read says why and leaves the shown record.
    void OpenKifuFile(const std::string& path);
    // The last path OpenKifuFile was given (empty when none).
    const std::string& LastOpenedFile() const { return m_last_opened; }
    // The save question: true when the caller may discard the record (saved, or the answer No); false when the
    // user cancelled or saving failed. An empty question opens the save dialog at once.
    bool AskSaveKifu(const std::string& question);
    // AskSaveKifu with `question` only while the ask-to-save flag is raised and the record holds a move; true
    // when the record may go.
    bool AskBeforeDiscard(const char* question);
    // The graphs, the turn pane and the board after a record was read into the controller.
    void ShowLoadedRecord();

    // 57601 open, 57603 save as, 40121 save the position, 40100 and 57637 paste a record.
    void OnOpenKifu() { OpenKifuFile(""); }
    void OnSaveKifuAs();
    void OnSavePosition();
    void OnPasteKifu();
    // 40101, 40103, 40102: in view mode idle, the record, the game result or the analysis result of the current
    // line as plain text on the clipboard.
    void OnCopyKifuText() { CopyExportText(0); }
    void OnCopyGameResult() { CopyExportText(1); }
    void OnCopyAnalysisResult() { CopyExportText(2); }

private:
    // kind 0 the record, 1 the game result, 2 the analysis result.
    void CopyExportText(int kind);

    view_host& v;
    std::string m_last_opened;
};
