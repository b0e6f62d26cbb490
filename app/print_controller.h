#pragma once
// Printing the record (command 40051, view mode printing): the set-up dialog, the side windows out of the way
// while the preview is open, the preview, and the pages printed on a printer or, with none installed, into a
// PDF file. The view is its host: its mode, its record, its menu toggles.
#include "app/view_state.h"

#include <functional>
#include <string>

struct view_host;
class QPrintPreviewDialog;

class PrintController {
public:
    explicit PrintController(view_host& view) : m_view(view) {}

    // In view mode idle: the figures chosen in CPrePrintDialog, then the print preview in the printing mode
    // with the record, graph and thinking windows hidden; back to idle with those windows shown again.
    void OnPrintKifu();
    const PrintState& Job() const { return m_print; }
    // Tests: the printer writes PDF into path, and preview is called once the preview dialog runs.
    static void SetPrintFileForTest(const std::string& path, std::function<void(QPrintPreviewDialog&)> preview);

private:
    // The print job ended: idle. The preview closed: the hidden side windows come back.
    void OnEndPrinting();
    void OnEndPrintPreview();

    view_host& m_view;
    PrintState m_print;
};
