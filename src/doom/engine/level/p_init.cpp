#include "doom/engine/p_init.h"

#include "doom/engine/info.h"
#include "doom/engine/p_spec.h"
#include "doom/engine/r_things.h"

namespace vorla::doom::engine {

void P_Init()
{
    P_SwitchPairsBuild();
    P_InitPicAnims();
    R_InitSprites(sprite_names);
}

}
