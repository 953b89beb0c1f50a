// Animated flats and textures, switch texture pairs and the buttons that flip them back.

#include "doom/engine/game/d_mode.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/w_wad.h"

namespace vorla::doom::engine {

// Slots for switches waiting to flip back. A slot is free while its timer is zero, which is how
// P_StartButton finds one.
Button buttons[MAX_BUTTONS];

namespace {

// One animation: pictures numbered first through last, shown in turn. is_texture is 1 for wall
// textures and 0 for flats; -1 ends the table.
struct AnimDef {
    int32_t is_texture;
    char last[9];
    char first[9];
    int32_t speed;
};

constexpr AnimDef anim_defs[] = {
    { 0, "NUKAGE3", "NUKAGE1", 8 },
    { 0, "FWATER4", "FWATER1", 8 },
    { 0, "SWATER4", "SWATER1", 8 },
    { 0, "LAVA4", "LAVA1", 8 },
    { 0, "BLOOD3", "BLOOD1", 8 },
    { 0, "RROCK08", "RROCK05", 8 },
    { 0, "SLIME04", "SLIME01", 8 },
    { 0, "SLIME08", "SLIME05", 8 },
    { 0, "SLIME12", "SLIME09", 8 },
    { 1, "BLODGR4", "BLODGR1", 8 },
    { 1, "SLADRIP3", "SLADRIP1", 8 },
    { 1, "BLODRIP4", "BLODRIP1", 8 },
    { 1, "FIREWALL", "FIREWALA", 8 },
    { 1, "GSTFONT3", "GSTFONT1", 8 },
    { 1, "FIRELAVA", "FIRELAV3", 8 },
    { 1, "FIREMAG3", "FIREMAG1", 8 },
    { 1, "FIREBLU2", "FIREBLU1", 8 },
    { 1, "ROCKRED3", "ROCKRED1", 8 },
    { 1, "BFALL4", "BFALL1", 8 },
    { 1, "SFALL4", "SFALL1", 8 },
    { 1, "WFALL4", "WFALL1", 8 },
    { 1, "DBRAIN4", "DBRAIN1", 8 },
    { -1, "", "", 0 },
};

// Room for every entry of anim_defs: 22 entries come before the terminator.
inline constexpr int32_t MAX_ANIMS = 32;
AnimRange anims[MAX_ANIMS];
int32_t anim_count = 0;

// An off/on texture pair and the lowest game level that has it. A level of 0 ends the table.
struct SwitchDef {
    char off[9];
    char on[9];
    int16_t level;
};

// Level 1 for every game, 2 for the registered and retail IWADs, 3 for the commercial one.
constexpr SwitchDef switch_defs[] = {
    { "SW1BRCOM", "SW2BRCOM", 1 },
    { "SW1BRN1", "SW2BRN1", 1 },
    { "SW1BRN2", "SW2BRN2", 1 },
    { "SW1BRNGN", "SW2BRNGN", 1 },
    { "SW1BROWN", "SW2BROWN", 1 },
    { "SW1COMM", "SW2COMM", 1 },
    { "SW1COMP", "SW2COMP", 1 },
    { "SW1DIRT", "SW2DIRT", 1 },
    { "SW1EXIT", "SW2EXIT", 1 },
    { "SW1GRAY", "SW2GRAY", 1 },
    { "SW1GRAY1", "SW2GRAY1", 1 },
    { "SW1METAL", "SW2METAL", 1 },
    { "SW1PIPE", "SW2PIPE", 1 },
    { "SW1SLAD", "SW2SLAD", 1 },
    { "SW1STARG", "SW2STARG", 1 },
    { "SW1STON1", "SW2STON1", 1 },
    { "SW1STON2", "SW2STON2", 1 },
    { "SW1STONE", "SW2STONE", 1 },
    { "SW1STRTN", "SW2STRTN", 1 },
    { "SW1BLUE", "SW2BLUE", 2 },
    { "SW1CMT", "SW2CMT", 2 },
    { "SW1GARG", "SW2GARG", 2 },
    { "SW1GSTON", "SW2GSTON", 2 },
    { "SW1HOT", "SW2HOT", 2 },
    { "SW1LION", "SW2LION", 2 },
    { "SW1SATYR", "SW2SATYR", 2 },
    { "SW1SKIN", "SW2SKIN", 2 },
    { "SW1VINE", "SW2VINE", 2 },
    { "SW1WOOD", "SW2WOOD", 2 },
    { "SW1PANEL", "SW2PANEL", 3 },
    { "SW1ROCK", "SW2ROCK", 3 },
    { "SW1MET2", "SW2MET2", 3 },
    { "SW1WDMET", "SW2WDMET", 3 },
    { "SW1BRIK", "SW2BRIK", 3 },
    { "SW1MOD1", "SW2MOD1", 3 },
    { "SW1ZIM", "SW2ZIM", 3 },
    { "SW1STON6", "SW2STON6", 3 },
    { "SW1TEK", "SW2TEK", 3 },
    { "SW1MARB", "SW2MARB", 3 },
    { "SW1SKULL", "SW2SKULL", 3 },
    { "", "", 0 },
};
// 40 pairs plus the terminator. switch_list holds 50 pairs, so every pair fits.
static_assert(sizeof(switch_defs) / sizeof(switch_defs[0]) == 41);

// Texture numbers in (off, on) pairs, ended by -1.
int32_t switch_list[2 * 50 + 1] = { -1 };
int32_t switch_pair_count = 0;

}

// Builds anims from anim_defs. It skips any entry whose first picture is absent: textures are
// checked with R_FindTextureNumber, flats with W_FindLump.
void P_InitPicAnims()
{
    // Reset so that a second call rebuilds the list instead of appending to it.
    anim_count = 0;
    for (AnimDef const* def = anim_defs; def->is_texture != -1; ++def) {
        AnimRange range {};
        if (def->is_texture) {
            if (R_FindTextureNumber(def->first) == -1)
                continue;
            range.last_pic = R_TextureNumForName(def->last);
            range.base_pic = R_TextureNumForName(def->first);
        } else {
            if (W_FindLump(def->first) == -1)
                continue;
            range.last_pic = R_FlatNumForName(def->last);
            range.base_pic = R_FlatNumForName(def->first);
        }
        range.is_texture = def->is_texture;
        // The run is inclusive. If the first picture is number 10 and the last is 12, pic_count is
        // 3. A count below 2, including a last picture numbered before the first, is fatal.
        range.pic_count = range.last_pic - range.base_pic + 1;
        if (range.pic_count < 2)
            I_FatalError("P_InitPicAnims: bad cycle from %s to %s", def->first, def->last);
        range.speed = def->speed;
        anims[anim_count++] = range;
    }
}

// Rewrites the flat and texture translation tables on each call. Every picture of a range moves on
// one frame per speed tics.
void P_AnimateSurfaces()
{
    for (int32_t a = 0; a < anim_count; ++a) {
        AnimRange const& range = anims[a];
        int32_t* translation = range.is_texture ? texture_translation : flat_translation;
        // i is the picture number itself, not its place in the range.
        for (int32_t i = range.base_pic; i < range.base_pic + range.pic_count; ++i)
            translation[i] = range.base_pic + (level_time / range.speed + i) % range.pic_count;
    }
}

// Fills switch_list with the pairs this game has: 19 for level 1, 29 for level 2 and 40 for level
// 3. The default level is 1.
void P_SwitchPairsBuild()
{
    int32_t level = 1;
    if (game_mode == GameMode::Registered || game_mode == GameMode::Retail)
        level = 2;
    else if (game_mode == GameMode::Commercial)
        level = 3;
    int32_t index = 0;
    for (SwitchDef const* def = switch_defs; def->level; ++def) {
        if (def->level > level)
            continue;
        // Off and on sit at adjacent even/odd slots, so i^1 gives an entry's partner.
        switch_list[index++] = R_TextureNumForName(def->off);
        switch_list[index++] = R_TextureNumForName(def->on);
    }
    switch_pair_count = index / 2;
    // Ends the list after the last pair written.
    switch_list[index] = -1;
}

// Queues the switch on line to revert to texture after tics. The first loop keeps one pending
// button per line. The second takes the first slot whose timer is zero. Running out of slots is
// fatal.
void P_StartButton(Line* line, int32_t position, int32_t texture, int32_t tics)
{
    // A button already running on this line is left alone.
    for (Button const& button : buttons) {
        if (button.timer && button.line == line)
            return;
    }
    for (Button& button : buttons) {
        if (!button.timer) {
            button.line = line;
            button.position = position;
            button.texture = texture;
            button.timer = tics;
            button.sound_origin = &line->front_sector->sound_origin;
            return;
        }
    }
    I_FatalError("P_StartButton: no button slots left!");
}

// Swaps the first switch texture found on the line's first side for its partner. If use_again is
// set, it also queues the flip back.
void P_SwitchFlip(Line* line, bool use_again)
{
    int32_t sound = line->special == 11 ? SFX_SWTCHX : SFX_SWTCHN;
    // The special is cleared before the search, so a one-shot line loses it even when no texture
    // matches.
    if (!use_again)
        line->special = 0;
    Side& side = sides[line->side_num[0]];
    int16_t* positions[3] = { &side.top_texture, &side.mid_texture, &side.bottom_texture };
    // The outer loop runs over list entries and the inner one over top, mid, bottom. The first
    // match wins: an even entry (off) becomes entry i+1, an odd entry (on) becomes entry i-1.
    for (int32_t i = 0; i < switch_pair_count * 2; ++i) {
        for (int32_t position = 0; position < 3; ++position) {
            if (switch_list[i] != *positions[position])
                continue;
            S_PlayEffect(&line->front_sector->sound_origin, sound);
            *positions[position] = int16_t(switch_list[i ^ 1]);
            if (use_again)
                P_StartButton(line, position, switch_list[i], 35);
            return;
        }
    }
}

}
