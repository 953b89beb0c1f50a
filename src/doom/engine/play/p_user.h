#pragma once

// One tic of a player: turning and thrust, the view height and its bob, the dead player's
// view, weapon changes, the use button, power timers and the view colormap.

#include "doom/engine/play/d_player.h"

namespace vorla::doom::engine {

void P_PlayerTick(Player* player);
void P_PlayerMove(Player* player);
void P_PlayerViewHeight(Player* player);
void P_PlayerDeathThink(Player* player);

}
