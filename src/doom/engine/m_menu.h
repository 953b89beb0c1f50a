#pragma once

// The menus. Owned by the menu module; only what the play simulation reads is declared so far.

namespace vorla::doom::engine {

// A menu is open (the level freezes under it).
extern bool menu_active;

}
