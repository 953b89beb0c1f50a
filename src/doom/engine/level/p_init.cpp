/*
 * Runs the play start-up steps in order: switch pairs, animated surfaces, then sprites from
 * sprite_names.
 */
#include "doom/engine/level/p_init.h"

#include "doom/engine/level/p_spec.h"
#include "doom/engine/play/info.h"
#include "doom/engine/render/r_things.h"

namespace vorla::doom::engine {

void P_Init()
{
    P_SwitchPairsBuild();
    P_InitPicAnims();
    R_InitSprites(sprite_names);
}

}
