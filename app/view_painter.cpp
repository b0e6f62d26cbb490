// The board painter in the view: attached at creation, the start-up board, new pictures after a size change,
// a flip or the screen page, and the turn pane from the side the painter shows to move.
#include "app/haya_view.h"

#include "app/game_host.h"
#include "game/user_ini.h"

void CHayaView::AttachPainter() {
    m_painter.SetGraphicSettings(&Settings().graphic);
    m_painter.Attach(m_think.get());
    m_painter.SetMode(m_mode);
    m_painter.SetFlip(m_flipped);
    m_painter.GotoPly(0);
    m_painter.ResetToCurrentPly();
    // An accepted settings sheet: new pictures when the screen page changed them, then a redraw.
    if (!SettingsHooks().reload)
        SettingsHooks().reload = [this](int size) { ApplyBoardSize(size); };
    SettingsHooks().redraw = [this] { m_painter.Redraw(); };
}

void CHayaView::StartInitialGame() {
    // The normal game's settings from [normal], and their names on the board.
    PlaySettings& play = m_game_host->Play();
    play.LoadSettings(UserIniPath());
    m_painter.SetNames(play.name[0], play.name[1]);
    m_painter.InitDCs(&m_back_buffer, this);
    const GraphicSettings& graphic = Settings().graphic;
    m_painter.LoadPieceBitmaps(m_board_size, graphic.moji, graphic.narigoma != 0, graphic.bg, "");
    m_painter_ready = true;
    m_painter.Redraw();
    update();
}

void CHayaView::ReloadBoardPictures() {
    // A size settled while the frame is still being built is taken by the start-up board.
    if (!m_painter_ready)
        return;
    // The face of the game's play style, when it has one, in its calm mood.
    const std::string key = m_think ? m_think->GetStyleKey() : std::string();
    const GraphicSettings& graphic = Settings().graphic;
    m_painter.LoadPieceBitmaps(m_board_size, graphic.moji, graphic.narigoma != 0, graphic.bg,
                               key.empty() ? std::string() : key + "/4");
    m_painter.Redraw();
    update();
}
