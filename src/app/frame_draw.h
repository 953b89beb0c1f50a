#pragma once

// The pieces of the front end's frame that follow from the App's state: the camera on the
// room, the letterboxed game picture, what the television shows, the shelf boards on view,
// the hint bar and the pause menu.

#include "app/app.h"
#include "app/room.h"
#include "app/television.h"

#include <span>
#include <string_view>

namespace vorla::app {

// How far the camera has zoomed from the room toward the television: 1 when the screen
// fills the window, 0 for the whole room.
float zoom_amount(UiMode, float progress);

struct RoomCamera {
    float scale { 1 };
    DesignPoint offset;
};

// The camera for a zoom amount m: from the room's fit (s0, o0) the scale grows geometrically
// toward the one at which the screen fills the window while the screen's centre slides
// linearly to the window's centre.
RoomCamera zoom_camera(SceneLayout const&, float width, float height, float fit_scale, DesignPoint fit_offset, float zoom);

// The game picture of a display aspect fitted into the window and centred.
Rect letterbox(float width, float height, float aspect);

// Full until the last 0.4 s, then fading out.
float toast_alpha(float time_left);

struct HintPair {
    std::string_view key;
    std::string_view label;
};
std::span<HintPair const> hint_pairs(InputMode);

// What the television shows in the App's mode.
TvView choose_tv_view(App const&);

// The visible rows' boards padded with filler boards to three.
ShelfBoards shelf_board_views(App const&);

// The pause menu on the television; nothing when it has faded out.
void draw_pause_menu(Renderer&, App const&);
// Its opacity in the menu modes, 0 elsewhere.
float menu_opacity(UiMode, float progress);

}
