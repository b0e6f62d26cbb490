// The settings command of the board view: the sheet "各種設定" and what an accepted sheet changes.
#include "app/haya_view.h"

#include "game/kento_table.h"

#include <QApplication>
#include <QCursor>

#include <mutex>

namespace {

// The wait cursor for the length of a scope.
struct wait_cursor {
    wait_cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~wait_cursor() { QApplication::restoreOverrideCursor(); }
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;
};

} // namespace

CSetteiPropertySheet& CHayaView::Sheet() {
    if (!m_sheet)
        m_sheet = std::make_unique<CSetteiPropertySheet>();
    return *m_sheet;
}

void CHayaView::OnSettings() {
    CSetteiPropertySheet& sheet = Sheet();
    const GraphicSettings before = sheet.Settings().graphic;
    // The file then holds what is in force, which is what a cancelled sheet goes back to. When it could not be
    // written it holds older values: the sheet writes its fields only on OK, so they are left as they are.
    const bool saved = sheet.SaveSettings();
    if (sheet.exec() != QDialog::Accepted) {
        if (saved)
            sheet.LoadSettings();
        return;
    }
    sheet.SaveSettings();

    const int candidates = sheet.Settings().computer.kento + 1;
    kento_table& table = kento_table::instance();
    {
        std::lock_guard lock(table.lock);
        table.wanted_count = candidates;
        table.record.line_count = 0;
    }
    if (m_settings_hooks.set_candidate_count)
        m_settings_hooks.set_candidate_count(candidates);

    const GraphicSettings& after = sheet.Settings().graphic;
    wait_cursor busy;
    switch (CompareScreenSettings(before, after)) {
    case ScreenChange::reload:
        if (m_settings_hooks.reload)
            m_settings_hooks.reload(after.size);
        break;
    case ScreenChange::relayout:
        if (m_settings_hooks.relayout)
            m_settings_hooks.relayout();
        break;
    case ScreenChange::none:
        break;
    }
    if (m_settings_hooks.redraw)
        m_settings_hooks.redraw();
    update();
}
