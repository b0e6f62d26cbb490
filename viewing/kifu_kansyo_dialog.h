#pragma once
// The two game-viewer windows "棋譜鑑賞" beside the board in viewing mode: CKifuKansyoDialog shows the two
// players and the commentary of the shown position; CKifuKansyoJuniDialog adds the class text, the date and
// the resignation challenge. Created hidden with the view; closing one hides it and sends UM_VIEWING_NEXT.
#include "platform/gui/side_window.h"

#include <string>

class ThinkController;
class kansyo_picture;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class CKifuKansyoDialog final : public side_window {
public:
    CKifuKansyoDialog(QWidget* owner, hwnd view, ThinkController* controller);

    // The two players' picture keys and names and the game's index in its chooser.
    void SetGame(const std::string& picture_first, const std::string& picture_second, const std::string& name_first,
                 const std::string& name_second, int index);
    // Shows the comment of the controller's current node.
    void ShowComment();
    // Famous games take their pictures from "meijin/kishi/", the tournament's from "kumoya/kishi/".
    void SetFamous(bool famous);
    // Whether the player's picture (0 first, 1 second) was found.
    bool HasPicture(int side) const;
    int Index() const { return m_index; }

protected:
    void OnCloseBox() override;

private:
    void LoadPictures();

    ThinkController* m_controller;
    std::string m_picture[2];
    int m_index = 0;
    bool m_famous = false;
    QLabel* m_name[2];
    kansyo_picture* m_frame[2];
    QPlainTextEdit* m_comment;
};

class CKifuKansyoJuniDialog final : public side_window {
public:
    CKifuKansyoJuniDialog(QWidget* owner, hwnd view, ThinkController* controller);

    // The class text, date and players; the challenge button is enabled when `challenge` is set.
    void SetGame(const std::string& class_text, const std::string& date, const std::string& name_first,
                 const std::string& name_second, bool challenge);
    // Shows the comment of the controller's current node.
    void ShowComment();

protected:
    void OnCloseBox() override;

private:
    ThinkController* m_controller;
    QLabel* m_class;
    QLabel* m_date;
    QLabel* m_name[2];
    QPlainTextEdit* m_comment;
    QPushButton* m_challenge;
};
