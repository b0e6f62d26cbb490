#include "analysis/side_window_layout.h"

layout_rect KentoFrameRect(int board_size) {
    static constexpr layout_rect rects[] = {
        {430, 32, 563, 187},
        {570, 32, 742, 233},
        {776, 32, 1014, 310},
        {986, 62, 1269, 399},
    };
    return rects[board_size >= 0 && board_size < 4 ? board_size : 0];
}

layout_rect GraphFrameRect(int kind) {
    return kind == 0 ? layout_rect{270, 100, 770, 500} : layout_rect{300, 130, 800, 530};
}

layout_rect JosekiFirstRect(int window_height) {
    return {0, 240, 204, 240 + window_height};
}
