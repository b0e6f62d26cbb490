#pragma once
// "対局選択" for the qualifying stage and the main tournament: one group's bracket drawn from its layout lines,
// a game chosen by clicking its circle, a replayed pairing resolved by the replay choice.
#include "play/init_dialog.h"
#include "viewing/bracket.h"
#include "viewing/kisen.h"

#include <QImage>

#include <string>
#include <vector>

class QComboBox;

// Draws a group's bracket into an image as large as its frame; game `selected` (-1 none) gets the red circle.
// An invalid drawing leaves the image white.
void PaintBracket(QImage& image, const BracketDrawing& drawing, int selected);

class CKifuKansyoSelectDialog final : public CInitDialog {
public:
    // With a player's key, the group holding it is selected; else none until the dialog opens (then the first).
    CKifuKansyoSelectDialog(const Kisen& kisen, const std::string& key, int season, int part, QWidget* parent = nullptr);

    void SetSelection(int value);
    int GetSelection() const;
    int SelectedGroup() const { return m_group; }
    int SelectedGame() const { return m_game; }
    // Chooses a group as the combo box does: the games and the selection are cleared.
    void ChooseGroup(int group);
    // A left click at a point of the bracket frame.
    void ClickAt(int x, int y);
    // The games of the shown group as the last painting found them.
    const std::vector<BracketGame>& Games() const { return m_games; }
    QWidget* Frame() const;

    std::string title, file, winner, loser;

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    class bracket_view;
    // The drawing of the selected group in the frame (empty for a group outside the part's limits).
    BracketDrawing Drawing() const;

    const Kisen& m_kisen;
    int m_season;
    int m_part;
    int m_group = -1;
    int m_game = -1;
    std::vector<BracketGame> m_games;
    QComboBox* m_groups;
    bracket_view* m_view;
};
