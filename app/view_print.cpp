// CHayaView: printing the record (command 40051): the set-up dialog, the side windows out of the way while the
// preview is open, the preview, and the pages printed on a printer or, with none installed, into a PDF file.
#include "app/haya_view.h"

#include "app/main_frame.h"
#include "display/kifu_printer.h"
#include "display/pre_print_dialog.h"
#include "platform/gui/window_messages.h"
#include "res/command_table.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The toggles of the side windows the preview hides, in the order of PrintState::hidden.
constexpr int print_hidden_toggles[4] = {cmd::view_kifu_window, cmd::view_eval_graph, cmd::view_analysis_graph,
                                         cmd::view_think_window};

std::string g_print_file;
std::function<void(QPrintPreviewDialog&)> g_preview_hook;

} // namespace

void CHayaView::SetPrintFileForTest(const std::string& path, std::function<void(QPrintPreviewDialog&)> preview) {
    g_print_file = path;
    g_preview_hook = std::move(preview);
}

void CHayaView::OnPrintKifu(int) {
    if (m_mode != ViewMode::idle || !m_think)
        return;
    SetMode(ViewMode::printing);
    CPrePrintDialog dialog(
        m_painter.LastPly(), [this](int ply) { send_message(handle(), UM_GOTO_PLY, ply, 3); }, this);
    if (dialog.exec() != QDialog::Accepted) {
        SetMode(ViewMode::idle);
        return;
    }
    m_print.figure_plies = FigurePlies(dialog.Choices());
    for (int i = 0; i < 4; ++i) {
        m_print.hidden[i] = m_frame && m_frame->IsCommandChecked(print_hidden_toggles[i]);
        if (m_print.hidden[i])
            OnCommand(print_hidden_toggles[i]);
    }
    m_print.page_count = -1;

    CKifuPrinter pages(m_think->record(), m_print.figure_plies, PrintDateNow());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    // Without a printer the preview's print button asks for a PDF file to write.
    if (!g_print_file.empty() || QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(g_print_file));
    }
    // Preparing and paginating: the page count is known before the first page is drawn.
    m_print.page_count = pages.Paginate();
    m_print.column_starts = pages.Pagination().column_starts;
    printer.setFromTo(1, m_print.page_count);
    {
        QPrintPreviewDialog preview(&printer, this);
        preview.setWindowTitle(QString::fromUtf8("印刷プレビュー"));
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&pages](QPrinter* target) { pages.Print(*target, target->fromPage(), target->toPage()); });
        if (g_preview_hook)
            QMetaObject::invokeMethod(&preview, [&preview] { g_preview_hook(preview); }, Qt::QueuedConnection);
        preview.exec();
    }
    OnEndPrinting();
    OnEndPrintPreview();
}

void CHayaView::OnEndPrinting() {
    SetMode(ViewMode::idle);
}

void CHayaView::OnEndPrintPreview() {
    for (int i = 0; i < 4; ++i) {
        if (m_print.hidden[i] && !(m_frame && m_frame->IsCommandChecked(print_hidden_toggles[i])))
            OnCommand(print_hidden_toggles[i]);
        m_print.hidden[i] = false;
    }
}
