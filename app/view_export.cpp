// CHayaView: the clipboard export commands of the file menu (the record, the game result, the analysis result).
#include "app/haya_view.h"

#include "display/clipboard_export.h"
#include "platform/gui/gui_services.h"
#include "records/kifu_array.h"

void CHayaView::CopyExportText(int kind) {
    if (m_mode != ViewMode::idle || !m_think)
        return;
    wait_cursor busy;
    const kifu_array record = ExportArray(m_think->record());
    std::string text;
    // A diagram that cannot be written ends the text there; what was built is still copied.
    if (kind == 0)
        BuildRecordText(record, text);
    else
        BuildResultText(record, kind == 2, text);
    CopyTextToClipboard(text);
}

void CHayaView::OnCopyKifuText(int) {
    CopyExportText(0);
}

void CHayaView::OnCopyGameResult(int) {
    CopyExportText(1);
}

void CHayaView::OnCopyAnalysisResult(int) {
    CopyExportText(2);
}
