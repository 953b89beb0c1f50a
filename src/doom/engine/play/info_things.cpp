// The thing table: one row per kind of thing, with its states, sounds, size and flags.
// Speeds are whole units per step for monsters and Fixed units per tic for missiles. The
// values are the game's published object data; the demo tests, which replay the IWAD's demos
// in step to their end, check them.

#include "doom/engine/play/info.h"
#include "doom/engine/sound/s_effects.h"

namespace vorla::doom::engine {

namespace {

// One whole map unit in Fixed form, so n * UNIT turns a whole-unit count into Fixed. Being
// constexpr, it can appear in the constinit table below, and the unnamed namespace keeps it
// private to this file. Every row's radius and height use it (the imp's radius is 20 * UNIT), and
// so do missile speeds such as the imp fireball's 10 * UNIT. Monster speeds such as the imp's 8
// stay bare. Dropping UNIT from a missile speed would leave it a small fraction of a unit per tic.
// Adding it to a monster speed would scale that speed far beyond its whole-unit meaning.
constexpr Fixed UNIT = FIXED_ONE;

}

// Fields: editor number, spawn state, spawn health, see state, see sound, reaction tics,
// attack sound, pain state, pain chance, pain sound, melee state, missile state, death state,
// gib state, death sound, speed, radius, height, mass, damage, active sound, flags, raise state.
constinit ThingInfo thing_infos[NUM_THING_TYPES] = {
    // 0: player
    { -1, 149, 100, 150, SFX_NONE, 0, SFX_NONE, 156, 255, SFX_PLPAIN, 0, 154, 158, 165, SFX_PLDETH, 0, 16 * UNIT, 56 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_SHOOTABLE | TF_DROP_OFF | TF_PICKS_UP | TF_NOT_DEATHMATCH), 0 },
    // 1: zombieman
    { 3004, 174, 20, 176, SFX_POSIT1, 8, SFX_PISTOL, 187, 200, SFX_POPAIN, 0, 184, 189, 194, SFX_PODTH1, 8, 20 * UNIT, 56 * UNIT, 100, 0, SFX_POSACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 203 },
    // 2: shotgun guy
    { 9, 207, 30, 209, SFX_POSIT2, 8, SFX_NONE, 220, 170, SFX_POPAIN, 0, 217, 222, 227, SFX_PODTH2, 8, 20 * UNIT, 56 * UNIT, 100, 0, SFX_POSACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 236 },
    // 3: arch-vile
    { 64, 241, 700, 243, SFX_VILSIT, 8, SFX_NONE, 269, 10, SFX_VIPAIN, 0, 255, 271, 0, SFX_VILDTH, 15, 20 * UNIT, 56 * UNIT, 500, 0, SFX_VILACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 0 },
    // 4: arch-vile fire
    { -1, 281, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_GRAVITY), 0 },
    // 5: revenant
    { 66, 321, 300, 323, SFX_SKESIT, 8, SFX_NONE, 343, 100, SFX_POPAIN, 335, 339, 345, 0, SFX_SKEDTH, 10, 20 * UNIT, 56 * UNIT, 500, 0, SFX_SKEACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 351 },
    // 6: homing missile
    { -1, 316, 1000, 0, SFX_SKEATK, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 318, 0, SFX_BAREXP, 10 * UNIT, 11 * UNIT, 8 * UNIT, 100, 10, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY), 0 },
    // 7: smoke trail
    { -1, 311, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_GRAVITY), 0 },
    // 8: mancubus
    { 67, 362, 600, 364, SFX_MANSIT, 8, SFX_NONE, 386, 80, SFX_MNPAIN, 0, 376, 388, 0, SFX_MANDTH, 8, 48 * UNIT, 64 * UNIT, 1000, 0, SFX_POSACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 398 },
    // 9: mancubus fireball
    { -1, 357, 1000, 0, SFX_FIRSHT, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 359, 0, SFX_FIRXPL, 20 * UNIT, 6 * UNIT, 8 * UNIT, 100, 8, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY), 0 },
    // 10: chaingun guy
    { 65, 406, 70, 408, SFX_POSIT2, 8, SFX_NONE, 420, 170, SFX_POPAIN, 0, 416, 422, 429, SFX_PODTH2, 8, 20 * UNIT, 56 * UNIT, 100, 0, SFX_POSACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 435 },
    // 11: imp
    { 3001, 442, 60, 444, SFX_BGSIT1, 8, SFX_NONE, 455, 200, SFX_POPAIN, 452, 452, 457, 462, SFX_BGDTH1, 8, 20 * UNIT, 56 * UNIT, 100, 0, SFX_BGACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 470 },
    // 12: demon
    { 3002, 475, 150, 477, SFX_SGTSIT, 8, SFX_SGTATK, 488, 180, SFX_DMPAIN, 485, 0, 490, 0, SFX_SGTDTH, 10, 30 * UNIT, 56 * UNIT, 400, 0, SFX_DMACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 496 },
    // 13: spectre
    { 58, 475, 150, 477, SFX_SGTSIT, 8, SFX_SGTATK, 488, 180, SFX_DMPAIN, 485, 0, 490, 0, SFX_SGTDTH, 10, 30 * UNIT, 56 * UNIT, 400, 0, SFX_DMACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_SHADOW | TF_COUNT_KILL), 496 },
    // 14: cacodemon
    { 3005, 502, 400, 503, SFX_CACSIT, 8, SFX_NONE, 507, 128, SFX_DMPAIN, 0, 504, 510, 0, SFX_CACDTH, 8, 31 * UNIT, 56 * UNIT, 400, 0, SFX_DMACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_FLOATS | TF_NO_GRAVITY | TF_COUNT_KILL), 516 },
    // 15: baron of hell
    { 3003, 527, 1000, 529, SFX_BRSSIT, 8, SFX_NONE, 540, 50, SFX_DMPAIN, 537, 537, 542, 0, SFX_BRSDTH, 8, 24 * UNIT, 64 * UNIT, 1000, 0, SFX_DMACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 549 },
    // 16: baron fireball
    { -1, 522, 1000, 0, SFX_FIRSHT, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 524, 0, SFX_FIRXPL, 15 * UNIT, 6 * UNIT, 8 * UNIT, 100, 8, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY), 0 },
    // 17: hell knight
    { 69, 556, 500, 558, SFX_KNTSIT, 8, SFX_NONE, 569, 50, SFX_DMPAIN, 566, 566, 571, 0, SFX_KNTDTH, 8, 24 * UNIT, 64 * UNIT, 1000, 0, SFX_DMACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 578 },
    // 18: lost soul
    { 3006, 585, 100, 587, SFX_NONE, 8, SFX_SKLATK, 593, 256, SFX_DMPAIN, 0, 589, 595, 0, SFX_FIRXPL, 8, 16 * UNIT, 56 * UNIT, 50, 3, SFX_DMACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_FLOATS | TF_NO_GRAVITY), 0 },
    // 19: spider mastermind
    { 7, 601, 3000, 603, SFX_SPISIT, 8, SFX_SHOTGN, 619, 40, SFX_DMPAIN, 0, 615, 621, 0, SFX_SPIDTH, 12, 128 * UNIT, 100 * UNIT, 1000, 0, SFX_DMACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 0 },
    // 20: arachnotron
    { 68, 632, 500, 634, SFX_BSPSIT, 8, SFX_NONE, 651, 128, SFX_DMPAIN, 0, 647, 653, 0, SFX_BSPDTH, 12, 64 * UNIT, 64 * UNIT, 600, 0, SFX_BSPACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 660 },
    // 21: cyberdemon
    { 16, 674, 4000, 676, SFX_CYBSIT, 8, SFX_NONE, 690, 20, SFX_DMPAIN, 0, 684, 691, 0, SFX_CYBDTH, 16, 40 * UNIT, 110 * UNIT, 1000, 0, SFX_DMACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 0 },
    // 22: pain elemental
    { 71, 701, 400, 702, SFX_PESIT, 8, SFX_NONE, 712, 128, SFX_PEPAIN, 0, 708, 714, 0, SFX_PEDTH, 8, 31 * UNIT, 56 * UNIT, 400, 0, SFX_DMACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_FLOATS | TF_NO_GRAVITY | TF_COUNT_KILL), 720 },
    // 23: SS guard
    { 84, 726, 50, 728, SFX_SSSIT, 8, SFX_NONE, 742, 170, SFX_POPAIN, 0, 736, 744, 749, SFX_SSDTH, 8, 20 * UNIT, 56 * UNIT, 100, 0, SFX_POSACT, int32_t(TF_SOLID | TF_SHOOTABLE | TF_COUNT_KILL), 758 },
    // 24: hanging figure
    { 72, 763, 100, 0, SFX_NONE, 8, SFX_NONE, 776, 256, SFX_KEENPN, 0, 0, 764, 0, SFX_KEENDT, 0, 16 * UNIT, 72 * UNIT, 10000000, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY | TF_SHOOTABLE | TF_COUNT_KILL), 0 },
    // 25: level boss brain
    { 88, 778, 250, 0, SFX_NONE, 8, SFX_NONE, 779, 255, SFX_BOSPN, 0, 0, 780, 0, SFX_BOSDTH, 0, 16 * UNIT, 16 * UNIT, 10000000, 0, SFX_NONE, int32_t(TF_SOLID | TF_SHOOTABLE), 0 },
    // 26: brain spitter
    { 89, 784, 1000, 785, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 32 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_SECTOR_LINK), 0 },
    // 27: spawn target
    { 87, 0, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 32 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_SECTOR_LINK), 0 },
    // 28: spawn cube
    { -1, 787, 1000, 0, SFX_BOSPIT, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_FIRXPL, 10 * UNIT, 6 * UNIT, 32 * UNIT, 100, 3, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY | TF_NO_CLIP), 0 },
    // 29: spawn fire
    { -1, 791, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_GRAVITY), 0 },
    // 30: barrel
    { 2035, 806, 20, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 808, 0, SFX_BAREXP, 0, 10 * UNIT, 42 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_SHOOTABLE | TF_NO_BLOOD), 0 },
    // 31: imp fireball
    { -1, 97, 1000, 0, SFX_FIRSHT, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 99, 0, SFX_FIRXPL, 10 * UNIT, 6 * UNIT, 8 * UNIT, 100, 3, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY), 0 },
    // 32: cacodemon fireball
    { -1, 102, 1000, 0, SFX_FIRSHT, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 104, 0, SFX_FIRXPL, 10 * UNIT, 6 * UNIT, 8 * UNIT, 100, 5, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY), 0 },
    // 33: rocket
    { -1, 114, 1000, 0, SFX_RLAUNC, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 127, 0, SFX_BAREXP, 20 * UNIT, 11 * UNIT, 8 * UNIT, 100, 20, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY), 0 },
    // 34: plasma
    { -1, 107, 1000, 0, SFX_PLASMA, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 109, 0, SFX_FIRXPL, 25 * UNIT, 13 * UNIT, 8 * UNIT, 100, 5, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY), 0 },
    // 35: BFG ball
    { -1, 115, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 117, 0, SFX_RXPLOD, 25 * UNIT, 13 * UNIT, 8 * UNIT, 100, 100, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY), 0 },
    // 36: arachnotron plasma
    { -1, 667, 1000, 0, SFX_PLASMA, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 669, 0, SFX_FIRXPL, 25 * UNIT, 13 * UNIT, 8 * UNIT, 100, 5, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_MISSILE | TF_DROP_OFF | TF_NO_GRAVITY), 0 },
    // 37: bullet puff
    { -1, 93, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_GRAVITY), 0 },
    // 38: blood
    { -1, 90, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK), 0 },
    // 39: teleport fog
    { -1, 130, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_GRAVITY), 0 },
    // 40: item-respawn fog
    { -1, 142, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_GRAVITY), 0 },
    // 41: teleport destination
    { 14, 0, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_SECTOR_LINK), 0 },
    // 42: BFG ray flash
    { -1, 123, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK | TF_NO_GRAVITY), 0 },
    // 43: green armour
    { 2018, 802, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 44: blue armour
    { 2019, 804, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 45: health bonus
    { 2014, 816, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_COUNT_ITEM), 0 },
    // 46: armour bonus
    { 2015, 822, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_COUNT_ITEM), 0 },
    // 47: blue key card
    { 5, 828, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_NOT_DEATHMATCH), 0 },
    // 48: red key card
    { 13, 830, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_NOT_DEATHMATCH), 0 },
    // 49: yellow key card
    { 6, 832, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_NOT_DEATHMATCH), 0 },
    // 50: yellow skull key
    { 39, 838, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_NOT_DEATHMATCH), 0 },
    // 51: red skull key
    { 38, 836, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_NOT_DEATHMATCH), 0 },
    // 52: blue skull key
    { 40, 834, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_NOT_DEATHMATCH), 0 },
    // 53: stimpack
    { 2011, 840, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 54: medikit
    { 2012, 841, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 55: soul sphere
    { 2013, 842, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_COUNT_ITEM), 0 },
    // 56: invulnerability
    { 2022, 848, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_COUNT_ITEM), 0 },
    // 57: berserk
    { 2023, 852, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_COUNT_ITEM), 0 },
    // 58: partial invisibility
    { 2024, 853, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_COUNT_ITEM), 0 },
    // 59: radiation suit
    { 2025, 861, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 60: computer map
    { 2026, 862, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_COUNT_ITEM), 0 },
    // 61: light amplification visor
    { 2045, 868, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_COUNT_ITEM), 0 },
    // 62: megasphere
    { 83, 857, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL | TF_COUNT_ITEM), 0 },
    // 63: clip
    { 2007, 870, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 64: box of bullets
    { 2048, 871, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 65: rocket
    { 2010, 872, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 66: box of rockets
    { 2046, 873, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 67: energy cell
    { 2047, 874, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 68: energy cell pack
    { 17, 875, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 69: shells
    { 2008, 876, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 70: box of shells
    { 2049, 877, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 71: backpack
    { 8, 878, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 72: BFG
    { 2006, 879, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 73: chaingun
    { 2002, 880, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 74: chainsaw
    { 2005, 881, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 75: rocket launcher
    { 2003, 882, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 76: plasma gun
    { 2004, 883, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 77: shotgun
    { 2001, 884, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 78: super shotgun
    { 82, 885, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SPECIAL), 0 },
    // 79: tall tech lamp
    { 85, 959, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 80: short tech lamp
    { 86, 963, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 81: floor lamp
    { 2028, 886, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 82: tall green pillar
    { 30, 907, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 83: short green pillar
    { 31, 908, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 84: tall red pillar
    { 32, 909, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 85: short red pillar
    { 33, 910, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 86: skull pillar
    { 37, 913, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 87: pillar with heart
    { 36, 924, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 88: evil eye
    { 41, 917, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 89: floating skull rock
    { 42, 921, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 90: torch tree
    { 43, 914, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 91: blue torch
    { 44, 926, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 92: green torch
    { 45, 930, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 93: red torch
    { 46, 934, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 94: short blue torch
    { 55, 938, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 95: short green torch
    { 56, 942, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 96: short red torch
    { 57, 946, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 97: stalagtite
    { 47, 906, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 98: tech pillar
    { 48, 916, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 99: candlestick
    { 34, 911, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 100: candelabra
    { 35, 912, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 101: twitching hanging body
    { 49, 888, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 68 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 102: hanging body arms out
    { 50, 902, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 84 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 103: hanging one-legged body
    { 51, 903, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 84 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 104: hanging pair of legs
    { 52, 904, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 68 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 105: hanging leg
    { 53, 905, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 52 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 106: hanging body arms out, passable
    { 59, 902, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 84 * UNIT, 100, 0, SFX_NONE, int32_t(TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 107: hanging pair of legs, passable
    { 60, 904, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 68 * UNIT, 100, 0, SFX_NONE, int32_t(TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 108: hanging one-legged body, passable
    { 61, 903, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 52 * UNIT, 100, 0, SFX_NONE, int32_t(TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 109: hanging leg, passable
    { 62, 905, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 52 * UNIT, 100, 0, SFX_NONE, int32_t(TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 110: twitching hanging body, passable
    { 63, 888, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 68 * UNIT, 100, 0, SFX_NONE, int32_t(TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 111: dead cacodemon
    { 22, 515, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 112: dead player
    { 15, 164, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 113: dead zombieman
    { 18, 193, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 114: dead demon
    { 21, 495, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 115: dead lost soul
    { 23, 600, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 116: dead imp
    { 20, 461, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 117: dead shotgun guy
    { 19, 226, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 118: bloody mess
    { 10, 173, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 119: bloody mess
    { 12, 173, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 120: heads on a stick
    { 28, 894, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 121: pool of blood and flesh
    { 24, 895, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(0), 0 },
    // 122: head on a stick
    { 27, 896, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 123: pile of skulls and candles
    { 29, 897, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 124: impaled body
    { 25, 899, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 125: twitching impaled body
    { 26, 900, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 126: large tree
    { 54, 915, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 32 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 127: burning barrel
    { 70, 813, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID), 0 },
    // 128: hanging body, guts removed
    { 73, 950, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 88 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 129: hanging body, guts and brain removed
    { 74, 951, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 88 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 130: hanging torso, looking down
    { 75, 952, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 64 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 131: hanging torso, open skull
    { 76, 953, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 64 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 132: hanging torso, looking up
    { 77, 954, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 64 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 133: hanging torso, brain removed
    { 78, 955, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 16 * UNIT, 64 * UNIT, 100, 0, SFX_NONE, int32_t(TF_SOLID | TF_ON_CEILING | TF_NO_GRAVITY), 0 },
    // 134: pool of blood
    { 79, 956, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK), 0 },
    // 135: pool of blood
    { 80, 957, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK), 0 },
    // 136: pool of brains
    { 81, 958, 1000, 0, SFX_NONE, 8, SFX_NONE, 0, 0, SFX_NONE, 0, 0, 0, 0, SFX_NONE, 0, 20 * UNIT, 16 * UNIT, 100, 0, SFX_NONE, int32_t(TF_NO_BLOCK_LINK), 0 },
};

}
