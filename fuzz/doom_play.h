#pragma once

// The DOOM engine for the fuzz targets: started once per process over the shareware IWAD of the
// repository as far as a game needs, with a WAD of the target's own lumps laid over it whose
// bytes each input replaces; and one tic of play run and drawn as the main loop would.

#include "doom/engine/game/d_ticcmd.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vorla::fuzz {

// The shareware IWAD's lump `name` and the `count` - 1 lumps after it.
std::vector<std::vector<uint8_t>> shareware_lumps(char const* name, int32_t count);

// Where the overlay's lumps stand in the lump directory.
enum class OverlayPlace {
    // In a WAD added after the IWAD, so they win over the IWAD's lumps of the same names.
    AfterIwad,
    // In place of the IWAD's own lumps of those names (their bytes until the first
    // set_overlay), so that a flat stays between the flat markers and a sprite between the
    // sprite markers.
    InIwad,
};

// Starts the engine over the shareware IWAD and, when `overlay` names lumps, the overlay
// lumps of those names (empty until set_overlay fills them, when after the IWAD). Player 1
// is in the game.
void start_doom(std::vector<char const*> const& overlay = {}, OverlayPlace place = OverlayPlace::AfterIwad);

// Gives the overlay lumps new bytes (copied; lumps beyond those given are empty) and drops
// what the engine cached of them.
void set_overlay(std::span<std::span<uint8_t const> const> lumps);
// Renames overlay lump `index` (up to 8 characters) for the lookups that follow.
void rename_overlay_lump(int32_t index, char const* name);

// Lumps one after another in an input, each but the last ended by the separator "LUMP" (a
// lump that holds the separator stops the program: it would be cut in two).
std::vector<uint8_t> join_lumps(std::span<std::vector<uint8_t> const> lumps);
// Splits such an input into lumps.size() lumps: missing ones are empty, the last takes all
// that is left.
void split_lumps(std::span<uint8_t const> bytes, std::span<std::span<uint8_t const>> lumps);

// The commands of a restless player: running forward, turning one way then the other,
// firing, using every other tic and changing weapons.
::vorla::doom::engine::TicCommand restless_command(int32_t tic);

// One tic of the game as the tic loop runs it (player 1 gives `command`; a demo being played
// gives its own), then the frame: the view, the automap showing every line and thing, the
// status bar and the messages, or the screen that replaced the level.
void play_tic(int32_t tic, ::vorla::doom::engine::TicCommand const& command);

}
