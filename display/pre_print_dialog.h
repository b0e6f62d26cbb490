#pragma once
// CPrePrintDialog "印刷" (dialog 163): the three positions to print as board figures. Each box offers
// "（印刷しない）", "初期局面" and "%d 手目" for every move; choosing a position shows it on the board at once.
#include "display/kifu_print_layout.h"

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;

class CPrePrintDialog : public QDialog {
public:
    // last_ply: the record's last ply. show_ply is called with the ply of each position chosen in a box.
    CPrePrintDialog(int last_ply, std::function<void(int ply)> show_ply, QWidget* parent = nullptr);

    // The index chosen in each box (0 none, 1 the start, i + 1 move i).
    std::array<int, 3> Choices() const;
    QComboBox* Box(int i) const { return m_boxes[static_cast<std::size_t>(i)]; }

    static constexpr int box_ids[3] = {1079, 1080, 1082};

private:
    std::array<QComboBox*, 3> m_boxes{};
    int m_last_ply;
    std::function<void(int)> m_show_ply;
};
