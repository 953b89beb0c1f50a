// Light effects: flicker, flash, strobe and glow thinkers, and the light-changing specials.

#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/p_mobj.h"

namespace vorla::doom::engine {

// Acts once every 4 tics: the count falls to zero, the light is set, and the count goes back to 4.
// amount is 0, 16, 32 or 48. With max 160, min 96 and amount 48 the light becomes 112, but when
// the current level minus the amount is under min_light the sector sits at min_light.
void P_FireFlickerThink(Thinker* thinker)
{
    auto* flicker = reinterpret_cast<FireFlicker*>(thinker);
    if (--flicker->count)
        return;
    int32_t amount = (RNG_PlayRandom() & 3) * 16;
    Sector* sector = flicker->sector;
    if (sector->light_level - amount < flicker->min_light)
        sector->light_level = int16_t(flicker->min_light);
    else
        sector->light_level = int16_t(flicker->max_light - amount);
    flicker->count = 4;
}

void P_FireFlickerStart(Sector* sector)
{
    sector->special = 0;
    auto* flicker = P_NewSpecialThinker<FireFlicker>(&P_FireFlickerThink);
    flicker->sector = sector;
    flicker->max_light = sector->light_level;
    // The flicker's floor sits 16 above the light P_DarkestNeighbourLight returns for the sector.
    flicker->min_light = P_DarkestNeighbourLight(sector, sector->light_level) + 16;
    flicker->count = 4;
}

void P_LightFlashThink(Thinker* thinker)
{
    auto* flash = reinterpret_cast<LightFlash*>(thinker);
    if (--flash->count)
        return;
    Sector* sector = flash->sector;
    // Toggles between the two levels. A level matching neither, as after something else changes
    // it, counts as dark and goes bright.
    if (sector->light_level == flash->max_light) {
        sector->light_level = int16_t(flash->min_light);
        // With min_time 7 the mask gives 1 to 8 dark tics. With max_time 64 it gives 0 or 64, so
        // bright lasts 1 or 65 tics.
        flash->count = (RNG_PlayRandom() & flash->min_time) + 1;
    } else {
        sector->light_level = int16_t(flash->max_light);
        flash->count = (RNG_PlayRandom() & flash->max_time) + 1;
    }
}

void P_LightFlashStart(Sector* sector)
{
    sector->special = 0;
    auto* flash = P_NewSpecialThinker<LightFlash>(&P_LightFlashThink);
    flash->sector = sector;
    flash->max_light = sector->light_level;
    flash->min_light = P_DarkestNeighbourLight(sector, sector->light_level);
    flash->max_time = 64;
    flash->min_time = 7;
    flash->count = (RNG_PlayRandom() & flash->max_time) + 1;
}

void P_StrobeThink(Thinker* thinker)
{
    auto* strobe = reinterpret_cast<Strobe*>(thinker);
    if (--strobe->count)
        return;
    Sector* sector = strobe->sector;
    // Any level other than min_light counts as bright and goes dark, so the strobe falls into its
    // cycle after one change.
    if (sector->light_level == strobe->min_light) {
        sector->light_level = int16_t(strobe->max_light);
        strobe->count = strobe->bright_time;
    } else {
        sector->light_level = int16_t(strobe->min_light);
        strobe->count = strobe->dark_time;
    }
}

void P_StrobeStart(Sector* sector, int32_t dark_tics, bool in_step)
{
    auto* strobe = P_NewSpecialThinker<Strobe>(&P_StrobeThink);
    strobe->sector = sector;
    strobe->dark_time = dark_tics;
    strobe->bright_time = STROBE_BRIGHT;
    strobe->max_light = sector->light_level;
    strobe->min_light = P_DarkestNeighbourLight(sector, sector->light_level);
    // With no darker neighbour the strobe would never change, so it drops to 0 instead.
    if (strobe->min_light == strobe->max_light)
        strobe->min_light = 0;
    sector->special = 0;
    // in_step gives every strobe started together the same count, so they change on the same tics;
    // otherwise each waits 1 to 8 tics.
    strobe->count = in_step ? 1 : (RNG_PlayRandom() & 7) + 1;
}

void P_GlowThink(Thinker* thinker)
{
    auto* glow = reinterpret_cast<Glow*>(thinker);
    Sector* sector = glow->sector;
    // One GLOW_SPEED step per tic. A step that reaches either bound is undone and the direction
    // flips, so the turning tic leaves the level unchanged. A direction other than -1 or 1 does
    // nothing.
    if (glow->direction == -1) {
        sector->light_level = int16_t(sector->light_level - GLOW_SPEED);
        if (sector->light_level <= glow->min_light) {
            sector->light_level = int16_t(sector->light_level + GLOW_SPEED);
            glow->direction = 1;
        }
    } else if (glow->direction == 1) {
        sector->light_level = int16_t(sector->light_level + GLOW_SPEED);
        if (sector->light_level >= glow->max_light) {
            sector->light_level = int16_t(sector->light_level - GLOW_SPEED);
            glow->direction = -1;
        }
    }
}

void P_GlowStart(Sector* sector)
{
    auto* glow = P_NewSpecialThinker<Glow>(&P_GlowThink);
    glow->sector = sector;
    glow->min_light = P_DarkestNeighbourLight(sector, sector->light_level);
    glow->max_light = sector->light_level;
    // Starts by dimming, from the sector's own level, which is its max.
    glow->direction = -1;
    sector->special = 0;
}

void EV_LightsTo(Line* line, int32_t level)
{
    for (int32_t i = 0; i < sector_count; ++i) {
        Sector* sector = &sectors[i];
        if (sector->tag != line->tag)
            continue;
        // Level 0: the brightest neighbour of the first tagged sector, kept for the rest.
        if (!level) {
            for (int32_t j = 0; j < sector->line_count; ++j) {
                Sector const* other = P_OtherSector(sector->lines[j], sector);
                // P_OtherSector's result is null-checked; only brighter neighbours raise the
                // level.
                if (other && other->light_level > level)
                    level = other->light_level;
            }
        }
        sector->light_level = int16_t(level);
    }
}

void EV_LightsStrobe(Line* line)
{
    // P_NextTaggedSector is walked from -1 until it returns a negative index.
    for (int32_t index = P_NextTaggedSector(line, -1); index >= 0; index = P_NextTaggedSector(line, index)) {
        Sector* sector = &sectors[index];
        // A sector already running an effect keeps it and gets no strobe.
        if (sector->special_data)
            continue;
        P_StrobeStart(sector, SLOW_DARK, false);
    }
}

void EV_LightsToDarkest(Line* line)
{
    for (int32_t i = 0; i < sector_count; ++i) {
        Sector* sector = &sectors[i];
        if (sector->tag == line->tag)
            sector->light_level = int16_t(P_DarkestNeighbourLight(sector, sector->light_level));
    }
}

}
