#pragma once
// The women's open tournament's dialogs: the season dialog (197), the player introductions (198), the final
// table chooser (203) and the replay choice (217), with the picture frame they share with the viewer window.
#include "play/init_dialog.h"
#include "viewing/kisen.h"

#include <QImage>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;

// A frame showing a picture's top band, horizontally centred and unscaled; blank when there is no picture.
class kansyo_picture final : public QWidget {
public:
    kansyo_picture(QWidget* parent, int width, int height);
    // Loads the picture file; a missing one leaves the frame blank.
    void Load(const std::string& path);
    bool HasPicture() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

// "クモヤ女子オープン棋譜鑑賞": a season (第1期 .. 第17期) and one of its parts whose "joshi_open.txt" exists.
class CKifuKansyoTitleDialog final : public CInitDialog {
public:
    CKifuKansyoTitleDialog(std::string program_folder, QWidget* parent = nullptr);

    // [kumoyajo] year and round of "user.ini".
    void LoadState();
    void SaveState();
    // Opens at this season (1 = 2007) and part instead of the stored ones: a season item of the menu names them.
    void SelectSeason(int season, int part);
    // Refills the part list for the season index.
    void FillParts();
    // The seasons listed (1 = 2007): those with games in the program folder.
    int SeasonCount() const { return static_cast<int>(m_season_indexes.size()); }

    int NextStep() const { return m_next_step; }  // 1 introductions, 2 game choice
    int SeasonNumber() const { return m_season_index + 1; }
    int PartCode() const { return m_part_code; }
    int PartCount() const { return static_cast<int>(m_part_codes.size()); }

protected:
    void OnInitDialog() override;

private:
    void ShowTitlePicture();
    void Confirm(int step);

    std::string m_program;
    int m_season_index = 0;
    int m_part_index = 0;
    int m_part_code = 0;
    int m_wanted_part = -1;  // the part code SelectSeason asked for, until FillParts finds its entry
    int m_next_step = 2;
    std::vector<int> m_part_codes;
    std::vector<int> m_season_indexes;  // the season index of each row: only seasons with games are listed
    QListWidget* m_seasons;
    QListWidget* m_parts;
    kansyo_picture* m_picture;
};

// "出場棋士紹介": the players of the tournament object with their introductions and pictures.
class CKifuKansyoKishiDialog final : public CInitDialog {
public:
    CKifuKansyoKishiDialog(const Kisen_Base& kisen, std::string program_folder, QWidget* parent = nullptr);
    // The chosen player's key; empty without players.
    std::string GetSelectedKey() const;
    int Selected() const { return m_selected; }
    void Select(int index);

protected:
    void OnInitDialog() override;

private:
    void ShowPlayer();

    const Kisen_Base& m_kisen;
    std::string m_program;
    int m_selected = 0;
    QListWidget* m_list;
    QPlainTextEdit* m_text;
    kansyo_picture* m_picture;
};

// Draws the final table into an image as large as its frame, with game `selected` (-1 none) framed in red.
void PaintFinalTable(QImage& image, const Kisen_Ban& ban, int selected);

// "対局選択" for the final five-game match.
class CKifuKansyoSelectBanDialog final : public CInitDialog {
public:
    explicit CKifuKansyoSelectBanDialog(const Kisen_Ban& ban, QWidget* parent = nullptr);

    int Selection() const { return m_selected; }
    // A left click at a point of the table frame.
    void ClickAt(int x, int y);
    QWidget* Table() const;

    std::string title, file, winner, loser;

protected:
    void OnInitDialog() override {}
    void accept() override;

private:
    class table_view;
    const Kisen_Ban& m_ban;
    int m_selected = -1;
    table_view* m_table;
};

// "棋譜選択": which game of a replayed pairing to watch.
class CKifuKansyoSelectFightDialog final : public CInitDialog {
public:
    explicit CKifuKansyoSelectFightDialog(QWidget* parent = nullptr);
    // Appends an entry for a mark letter ('j', 's', 'n' ...).
    void AddGame(char letter);
    int Chosen() const { return m_chosen; }
    char ChosenLetter() const { return m_entries[m_chosen].second; }

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    std::vector<std::pair<std::string, char>> m_entries;
    int m_chosen = -1;
    QListWidget* m_list;
};

// The warning shown when a chooser is confirmed without a game.
void WarnNoGameChosen(QWidget* parent);
