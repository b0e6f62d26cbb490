#include "app/print_controller.h"

#include "app/frame_bars.h"
#include "app/view_host.h"
#include "display/ban_painter.h"
#include "display/kifu_printer.h"
#include "display/pre_print_dialog.h"
#include "game/think_controller.h"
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

void PrintController::SetPrintFileForTest(const std::string& path, std::function<void(QPrintPreviewDialog&)> preview) {
    g_print_file = path;
    g_preview_hook = std::move(preview);
}

void PrintController::OnPrintKifu() {
    view_host& v = m_view;
    if (v.modes.Mode() != ViewMode::idle || !v.think)
        return;
    v.modes.SetMode(ViewMode::printing);
    CPrePrintDialog dialog(
        v.painter.LastPly(), [&v](int ply) { send_message(v.handle, UM_GOTO_PLY, ply, 3); }, &v.widget);
    if (dialog.exec() != QDialog::Accepted) {
        v.modes.SetMode(ViewMode::idle);
        return;
    }
    m_print.figure_plies = FigurePlies(dialog.Choices());
    for (int i = 0; i < 4; ++i) {
        m_print.hidden[i] = v.bars && v.bars->IsCommandChecked(print_hidden_toggles[i]);
        if (m_print.hidden[i])
            v.command(print_hidden_toggles[i]);
    }
    m_print.page_count = -1;

    CKifuPrinter pages(v.think->record(), m_print.figure_plies, PrintDateNow());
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
        QPrintPreviewDialog preview(&printer, &v.widget);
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

void PrintController::OnEndPrinting() {
    m_view.modes.SetMode(ViewMode::idle);
}

void PrintController::OnEndPrintPreview() {
    for (int i = 0; i < 4; ++i) {
        if (m_print.hidden[i] && !(m_view.window && m_view.bars->IsCommandChecked(print_hidden_toggles[i])))
            m_view.command(print_hidden_toggles[i]);
        m_print.hidden[i] = false;
    }
}
