#pragma once

// The games on the shelf: each a cartridge of its system with a printed label in the game's
// cover colours and its title fitted onto the label (DOOM and other PC games are floppy
// disks), and the dashed "Add games" card in the last place.

#include "app/renderer.h"
#include "app/scene_layout.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorla::app {

enum class CartridgeKind : uint8_t { Nes = 0, GameBoy = 1, GameBoyColor = 2, MegaDrive = 3, Floppy = 4 };

// From an entry's system text: "nes", "gb", "gbc", "md", anything else a floppy.
CartridgeKind cartridge_kind(std::string_view system);

// One cartridge in `rect` (design units); lift 0..1 is the selection glow.
void draw_cartridges(Renderer&, DesignRect rect, CartridgeKind, std::string_view title, float lift);

// A title fitted into a label area: at most three lines and the size they are drawn at.
struct FittedLabel {
    std::vector<std::string> lines;
    float size { 0 };
};

// Shrinks the title one unit at a time from `start_size` until it wraps into at most three
// lines that fit the area; a title that never fits is set at size 9 with its long words
// broken and an ellipsis where the three lines end before the title does.
FittedLabel fit_cartridge_label(Renderer&, float width, float height, std::string_view title, float start_size);
void draw_cartridge_label(Renderer&, DesignRect rect, std::string_view title, Color, float start_size);

void draw_add_card(Renderer&, DesignRect rect, bool selected);

}
