#pragma once
// CGraphFrame, one of the two evaluation graphs: kind 0 "形勢評価" (the values found in play), kind 1
// "棋譜解析結果" (a record analysis). The view gives it the rows of the record; a board flip turns it over.
// Its close box sends 40098 or 40099 to the view.
#include "analysis/graph_row.h"
#include "platform/gui/side_window.h"

#include <vector>

class QTreeWidget;

class CGraphFrame final : public side_window {
public:
    // A top-level window without owner, at the first rectangle of its kind, hidden.
    CGraphFrame(int kind, hwnd view);

    int Kind() const { return m_kind; }

    // Replaces the rows; kind 0 first adds its own "初期局面" row with the start value. The last row becomes
    // the current ply.
    void SetRows(const std::vector<GraphRow>& rows, int start_value = 0);
    const std::vector<GraphRow>& Rows() const { return m_rows; }
    // Orientation: +1, or -1 when the board is flipped.
    void SetSide(int side);
    int Side() const { return m_side; }
    // Selects a ply; ignored when there is no such row.
    void SetCurrentPly(int ply);
    int CurrentPly() const { return m_current; }
    // Kind 1: one row "初期盤面" without value; kind 0: no rows of the record (its own start row stays).
    void Clear();
    // The first offset is taken and the window moved by it; later offsets are only stored, so the graph
    // follows the main window's first placement but not its later moves.
    void SetOffset(int dx, int dy);

protected:
    void OnWindowChanged(bool moved) override;
    void OnCloseBox() override;

private:
    void FillList();

    int m_kind;
    int m_side = 1;
    int m_current = 0;
    std::vector<GraphRow> m_rows;
    QTreeWidget* m_list;
};
