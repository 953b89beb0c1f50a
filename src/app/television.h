#pragma once

// The television on the sideboard: snow with the selected game's title, the picture of the
// game's last session, the running game (opening out of a bright line when it switches on,
// dimmed behind the pause menu) or a dark tube.

#include "app/renderer.h"
#include "app/scene_layout.h"

#include <optional>
#include <string_view>

namespace vorla::app {

struct TvView {
    enum class Kind : uint8_t { Off, Static, Preview, Picture };
    Kind kind { Kind::Off };
    std::optional<std::string_view> label; // Static (optional) and Preview
    float fade { 1 }; // Picture: below 1 while switching on
    float dim { 0 };  // Picture: how much darker than normal

    static TvView off() { return {}; }
    static TvView snow(std::optional<std::string_view> label) { return { Kind::Static, label }; }
    static TvView preview(std::string_view label) { return { Kind::Preview, label }; }
    static TvView picture(float fade, float dim) { return { Kind::Picture, std::nullopt, fade, dim }; }
    bool operator==(TvView const&) const = default;
};

// The whole set: cabinet, screen with its view, speaker grille, knobs, power light and badge.
// The picture and preview take the used part of their textures from the renderer.
void draw_tv(Renderer&, SceneLayout const&, TvView const&);

// The single line a label shows on the screen's title band: its first wrapped line, with an
// ellipsis when the rest did not fit, cut short where the line and the ellipsis would run
// past the band's text width; empty when the label has no words.
std::string tv_title_line(Renderer&, float screen_width, std::string_view label);

}
