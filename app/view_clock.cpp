// CHayaView: the clock timer (1001) and the think-time timer (49989) go to the game loop.
#include "app/haya_view.h"

void CHayaView::OnTimer(unsigned id) {
    if (m_think)
        Game().OnTimer(id);
}
