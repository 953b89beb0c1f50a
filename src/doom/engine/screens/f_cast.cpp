// The cast call after the commercial game's last map: each monster walks, attacks now and
// then with its own sounds, dies when the player presses a key, and makes way for the next;
// the parade loops for ever.

#include "doom/engine/screens/f_finale.h"

#include "doom/engine/game/d_main.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_things.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

namespace vorla::doom::engine {

// Runs the cast call's timing, input and drawing on the shared finale record. F_BeginCast puts it
// on the first member's walking state. F_CastTick steps through the state table one state at a
// time, switching between walking, attacking and the next member. F_HandleEvent starts the current
// member's death on a key press. F_DrawCast shows the background, the centred name and the current
// state's sprite. The seventeen named rows here are walked in order, and the null row after them
// sends the parade back to the first.
CastMember const cast_members[CAST_SIZE + 1] = {
    { "ZOMBIEMAN", THING_ZOMBIEMAN },
    { "SHOTGUN GUY", THING_SHOTGUN_GUY },
    { "HEAVY WEAPON DUDE", THING_CHAINGUN_GUY },
    { "IMP", THING_IMP },
    { "DEMON", THING_DEMON },
    { "LOST SOUL", THING_LOST_SOUL },
    { "CACODEMON", THING_CACODEMON },
    { "HELL KNIGHT", THING_HELL_KNIGHT },
    { "BARON OF HELL", THING_BARON },
    { "ARACHNOTRON", THING_ARACHNOTRON },
    { "PAIN ELEMENTAL", THING_PAIN_ELEMENTAL },
    { "REVENANT", THING_REVENANT },
    { "MANCUBUS", THING_MANCUBUS },
    { "ARCH-VILE", THING_ARCH_VILE },
    { "THE SPIDER MASTERMIND", THING_SPIDER_MASTERMIND },
    { "THE CYBERDEMON", THING_CYBERDEMON },
    { "OUR HERO", THING_PLAYER },
    { nullptr, 0 },
};

namespace {

// A member attacks once it has taken this many state steps since its walk began; F_CastTick
// compares frames against it after each step.
constexpr int32_t ATTACK_AFTER_FRAMES = 12;
// The attack ends when frames reaches this count. Since it started at 12, it lasts at most 12 more
// steps, or fewer if the attack chain reaches the walking state first.
constexpr int32_t ATTACK_FRAMES = 24;
// A state that lasts for ever is shown this long before the next member.
constexpr int32_t ENDLESS_STATE_TICS = 15;
// The name is centred on this column: draw_name starts it at NAME_X minus half its measured width.
constexpr int32_t NAME_X = 160;
constexpr int32_t NAME_Y = 180;
// Every member and every state draws its sprite patch at this same fixed point.
constexpr int32_t SPRITE_X = 160;
constexpr int32_t SPRITE_Y = 170;
// The advance for a character HU_Glyph has no patch for. Measuring and drawing both use it, so the
// centring stays exact.
constexpr int32_t GAP_WIDTH = 4;

// Reads the thing table row of the member on stage. finale.member must index a named row, which
// F_CastTick keeps true by wrapping at the null row.
ThingInfo const& member_info() { return thing_infos[cast_members[finale.member].type]; }

void play(int32_t effect)
{
    // A zero effect is skipped, so callers can pass a member's sounds and F_CastAttackSound
    // results without checking for none.
    if (effect)
        S_PlayEffect(nullptr, effect);
}

void draw_name(char const* name)
{
    // Uses two passes with the same rule: the first sums the glyph widths, the second draws from
    // NAME_X - width / 2. A name 100 pixels wide starts at 110 and ends at 210.
    int32_t width = 0;
    for (char const* next = name; *next; ++next) {
        Patch const* glyph = HU_Glyph(*next);
        width += glyph ? glyph->width : GAP_WIDTH;
    }
    int32_t x = NAME_X - width / 2;
    for (char const* next = name; *next; ++next) {
        Patch const* glyph = HU_Glyph(*next);
        if (!glyph) {
            x += GAP_WIDTH;
            continue;
        }
        V_DrawPatch(x, NAME_Y, glyph);
        x += glyph->width;
    }
}

}

// Gives the sound for entering a listed row of the state table, and 0 for every other row.
// F_CastTick calls it after each ordinary step, so rows that share a sound can sound on
// consecutive steps.
int32_t F_CastAttackSound(int32_t state)
{
    switch (state) {
    case 154: return SFX_DSHTGN;
    case 185: return SFX_PISTOL;
    case 218: return SFX_SHOTGN;
    case 256: return SFX_VILATK;
    case 336: return SFX_SKESWG;
    case 338: return SFX_SKEPCH;
    case 340: return SFX_SKEATK;
    case 377:
    case 380:
    case 383: return SFX_FIRSHT;
    case 417:
    case 418:
    case 419: return SFX_SHOTGN;
    case 454: return SFX_CLAW;
    case 486: return SFX_SGTATK;
    case 505:
    case 538:
    case 567: return SFX_FIRSHT;
    case 590: return SFX_SKLATK;
    case 616:
    case 617: return SFX_SHOTGN;
    case 648: return SFX_PLASMA;
    case 685:
    case 687:
    case 689: return SFX_RLAUNC;
    case 710: return SFX_SKLATK;
    default: return 0;
    }
}

void F_BeginCast()
{
    // Sets the same value F_Tick sets when the text gives way to the art screen.
    wipe_game_state = -1;
    finale.member = 0;
    // Starts on the first member's walking state, taking tics_left from that state so the first
    // F_CastTick counts it down.
    finale.state = member_info().see_state;
    finale.tics_left = thing_states[finale.state].tics;
    finale.dying = false;
    finale.stage = FinaleStage::ShowCast;
    finale.frames = 0;
    finale.melee_next = false;
    finale.attacking = false;
    S_SwitchTrack(MUSIC_CAST, true);
}

void F_CastTick()
{
    Finale& f = finale;
    // Nothing changes until the current state's tics run out; the end of each step sets tics_left
    // from the new state.
    if (--f.tics_left > 0)
        return;

    ThingState const& current = thing_states[f.state];
    // The player's shot has no follow-up of its own: it goes straight back to walking.
    bool stop_attack = false;
    // A state that lasts for ever or has no successor ends this member's turn. The next named row
    // takes the stage with its see sound and walking state, wrapping to row 0 at the null
    // terminator.
    if (current.tics == -1 || current.next_state == 0) {
        if (!cast_members[++f.member].name)
            f.member = 0;
        f.dying = false;
        play(member_info().see_sound);
        f.state = member_info().see_state;
        f.frames = 0;
    } else if (f.state == STATE_PLAYER_ATTACK) {
        stop_attack = true;
    } else {
        // An ordinary step: follow the table, count the step, and sound the new state if
        // F_CastAttackSound lists it.
        f.state = current.next_state;
        ++f.frames;
        play(F_CastAttackSound(f.state));
    }

    ThingInfo const& info = member_info();
    // Attacks alternate between melee and missile. With melee_next false the missile state is
    // taken and the flag flips to true. If that member's missile state is 0, the flipped flag then
    // picks its melee state.
    if (!stop_attack && f.frames == ATTACK_AFTER_FRAMES) {
        f.attacking = true;
        f.state = f.melee_next ? info.melee_state : info.missile_state;
        f.melee_next = !f.melee_next;
        if (f.state == 0)
            f.state = f.melee_next ? info.melee_state : info.missile_state;
    }
    // The attack ends on the player's shot, at the 24th step, or when the chain reaches the
    // walking state. frames restarts, so the next attack comes another 12 steps later.
    if (stop_attack || (f.attacking && (f.frames == ATTACK_FRAMES || f.state == info.see_state))) {
        f.attacking = false;
        f.frames = 0;
        f.state = info.see_state;
    }
    // A -1 duration would never count down. It is shown for 15 tics instead, and the check at the
    // top then brings on the next member.
    f.tics_left = thing_states[f.state].tics;
    if (f.tics_left == -1)
        f.tics_left = ENDLESS_STATE_TICS;
}

bool F_HandleEvent(EngineEvent const& event)
{
    // Only key presses during the cast call are taken; other events and stages go to the other
    // handlers.
    if (finale.stage != FinaleStage::ShowCast || event.type != EventType::KeyDown)
        return false;
    // Key presses while a member is dying are swallowed, so one press kills one member.
    if (finale.dying)
        return true;
    finale.dying = true;
    // F_CastTick then steps through the death states and, at the one that lasts for ever or has no
    // successor, brings on the next member.
    finale.state = member_info().death_state;
    finale.tics_left = thing_states[finale.state].tics;
    finale.frames = 0;
    finale.attacking = false;
    play(member_info().death_sound);
    return true;
}

void F_DrawCast()
{
    V_DrawPatch(0, 0, V_CachePatchByName("BOSSBACK", PU_CACHE));
    draw_name(cast_members[finale.member].name);

    ThingState const& state = thing_states[finale.state];
    // Bits outside FRAME_MASK are dropped before the frame is used as an index.
    int32_t const frame = state.frame & FRAME_MASK;
    // A sprite or frame out of range stops the game with a fatal error rather than indexing past
    // the sprite tables.
    if (state.sprite < 0 || state.sprite >= sprite_count || frame >= sprites[state.sprite].frame_count)
        I_FatalError("F_DrawCast: invalid sprite frame %i : %i", state.sprite, state.frame);
    SpriteFrame const& sprite_frame = sprites[state.sprite].frames[frame];
    // Only the first rotation's lump and flip flag are used; the stored lump number is relative to
    // first_sprite_lump.
    auto const* patch = V_CachePatch(sprite_frame.lump[0] + first_sprite_lump, PU_CACHE);
    if (sprite_frame.flip[0])
        V_DrawPatchFlipped(SPRITE_X, SPRITE_Y, patch);
    else
        V_DrawPatch(SPRITE_X, SPRITE_Y, patch);
}

}
