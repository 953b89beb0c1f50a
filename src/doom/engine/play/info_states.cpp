// The state table: one row per animation frame of every thing and weapon sprite. Rows are
// numbered by position; the numbers in the comments are those positions. The values are the
// game's published frame data; the demo tests, which replay the IWAD's demos in step to their
// end, check them.

#include "doom/engine/play/info.h"
#include "doom/engine/play/p_enemy.h"
#include "doom/engine/play/p_pspr.h"

namespace vorla::doom::engine {

namespace {

// Flag ORed onto the frame number in each row's second field, so one int carries both: FB | 5 in
// row 155 is frame 5 of PLAY with the flag, while row 156 uses frame 6 without it. Rows of one
// sprite can differ in the flag alone, as PUFF shows: row 93 flags frame 0, rows 94 to 96 leave
// frames 1 to 3 plain. By its name, the flag marks frames drawn at full brightness, and the rows
// carrying it are muzzle flashes, projectiles, explosions and glowing items, such as rows 17, 97
// and 808.
constexpr int32_t FB = FRAME_FULL_BRIGHT;
// Value-initialised action pair with both slots null, unlike the two helpers below, which each
// fill exactly one slot. Rows with no work of their own use it, such as the PUFF rows 94 to 96 or
// the pickups from row 870 on, which also have -1 tics and next row 0. Being constexpr, it can
// appear in the constinit table; a bare {} in a row would give the same null pair.
constexpr StateAction NO_ACTION {};
// Puts a map-object action in the first slot and leaves the weapon slot null. The slot follows the
// function's parameter type, not its name: row 119 wraps A_BfgBurst, which takes a MapObject*
// despite sharing the A_ prefix with the weapon actions, and handing this helper a function with
// the weapon signature fails to compile. Every row from 90 to the end uses this helper or
// NO_ACTION; none of them uses weapon_action.
constexpr StateAction thing_action(void (*action)(MapObject*)) { return { action, nullptr }; }
// Puts an action taking the player and one of its two WeaponSprite records in the second slot and
// leaves the first null. Only rows 1 to 89 use it, the frames a WeaponSprite's state points into.
// Each flash chain ends by going to row 1, whose action is A_GunLightOff with 0 tics and next row
// 0: the pistol flash, row 17 (7 tics), goes straight to 1, while the shotgun flash runs row 30 (4
// tics), then 31 (3 tics), then 1. Passing a function with the map-object signature here fails to
// compile.
constexpr StateAction weapon_action(void (*action)(Player*, WeaponSprite*)) { return { nullptr, action }; }

}

// Each row holds sprite, frame (with FB), tics, action, next row and two fields left 0 throughout.
// Next rows are positions in this array, so inserting a row shifts every later position and breaks
// each next field pointing past it. Chains close in loops or end at 0: pistol fire runs 13 (4
// tics), 14 A_PistolFire (6), 15 (4), 16 A_GunRefire (5), then ready row 10, 19 tics in all. Rows
// with -1 tics, such as 164 or 193, name 0 as next, except 763, which names itself. constinit
// needs constant initializers, hence the constexpr helpers.
constinit ThingState thing_states[NUM_STATES] = {
    { SPR_TROO, 0, -1, NO_ACTION, 0, 0, 0 }, // 0
    { SPR_SHTG, 4, 0, weapon_action(A_GunLightOff), 0, 0, 0 }, // 1
    { SPR_PUNG, 0, 1, weapon_action(A_GunReady), 2, 0, 0 }, // 2
    { SPR_PUNG, 0, 1, weapon_action(A_GunLower), 3, 0, 0 }, // 3
    { SPR_PUNG, 0, 1, weapon_action(A_GunRaise), 4, 0, 0 }, // 4
    { SPR_PUNG, 1, 4, NO_ACTION, 6, 0, 0 }, // 5
    { SPR_PUNG, 2, 4, weapon_action(A_FistPunch), 7, 0, 0 }, // 6
    { SPR_PUNG, 3, 5, NO_ACTION, 8, 0, 0 }, // 7
    { SPR_PUNG, 2, 4, NO_ACTION, 9, 0, 0 }, // 8
    { SPR_PUNG, 1, 5, weapon_action(A_GunRefire), 2, 0, 0 }, // 9
    { SPR_PISG, 0, 1, weapon_action(A_GunReady), 10, 0, 0 }, // 10
    { SPR_PISG, 0, 1, weapon_action(A_GunLower), 11, 0, 0 }, // 11
    { SPR_PISG, 0, 1, weapon_action(A_GunRaise), 12, 0, 0 }, // 12
    { SPR_PISG, 0, 4, NO_ACTION, 14, 0, 0 }, // 13
    { SPR_PISG, 1, 6, weapon_action(A_PistolFire), 15, 0, 0 }, // 14
    { SPR_PISG, 2, 4, NO_ACTION, 16, 0, 0 }, // 15
    { SPR_PISG, 1, 5, weapon_action(A_GunRefire), 10, 0, 0 }, // 16
    { SPR_PISF, FB | 0, 7, weapon_action(A_GunLightLow), 1, 0, 0 }, // 17
    { SPR_SHTG, 0, 1, weapon_action(A_GunReady), 18, 0, 0 }, // 18
    { SPR_SHTG, 0, 1, weapon_action(A_GunLower), 19, 0, 0 }, // 19
    { SPR_SHTG, 0, 1, weapon_action(A_GunRaise), 20, 0, 0 }, // 20
    { SPR_SHTG, 0, 3, NO_ACTION, 22, 0, 0 }, // 21
    { SPR_SHTG, 0, 7, weapon_action(A_ShotgunFire), 23, 0, 0 }, // 22
    { SPR_SHTG, 1, 5, NO_ACTION, 24, 0, 0 }, // 23
    { SPR_SHTG, 2, 5, NO_ACTION, 25, 0, 0 }, // 24
    { SPR_SHTG, 3, 4, NO_ACTION, 26, 0, 0 }, // 25
    { SPR_SHTG, 2, 5, NO_ACTION, 27, 0, 0 }, // 26
    { SPR_SHTG, 1, 5, NO_ACTION, 28, 0, 0 }, // 27
    { SPR_SHTG, 0, 3, NO_ACTION, 29, 0, 0 }, // 28
    { SPR_SHTG, 0, 7, weapon_action(A_GunRefire), 18, 0, 0 }, // 29
    { SPR_SHTF, FB | 0, 4, weapon_action(A_GunLightLow), 31, 0, 0 }, // 30
    { SPR_SHTF, FB | 1, 3, weapon_action(A_GunLightHigh), 1, 0, 0 }, // 31
    { SPR_SHT2, 0, 1, weapon_action(A_GunReady), 32, 0, 0 }, // 32
    { SPR_SHT2, 0, 1, weapon_action(A_GunLower), 33, 0, 0 }, // 33
    { SPR_SHT2, 0, 1, weapon_action(A_GunRaise), 34, 0, 0 }, // 34
    { SPR_SHT2, 0, 3, NO_ACTION, 36, 0, 0 }, // 35
    { SPR_SHT2, 0, 7, weapon_action(A_DoubleShotgunFire), 37, 0, 0 }, // 36
    { SPR_SHT2, 1, 7, NO_ACTION, 38, 0, 0 }, // 37
    { SPR_SHT2, 2, 7, weapon_action(A_GunCheckReload), 39, 0, 0 }, // 38
    { SPR_SHT2, 3, 7, weapon_action(AI_ShotgunOpen), 40, 0, 0 }, // 39
    { SPR_SHT2, 4, 7, NO_ACTION, 41, 0, 0 }, // 40
    { SPR_SHT2, 5, 7, weapon_action(AI_ShotgunLoad), 42, 0, 0 }, // 41
    { SPR_SHT2, 6, 6, NO_ACTION, 43, 0, 0 }, // 42
    { SPR_SHT2, 7, 6, weapon_action(AI_ShotgunClose), 44, 0, 0 }, // 43
    { SPR_SHT2, 0, 5, weapon_action(A_GunRefire), 32, 0, 0 }, // 44
    { SPR_SHT2, 1, 7, NO_ACTION, 46, 0, 0 }, // 45
    { SPR_SHT2, 0, 3, NO_ACTION, 33, 0, 0 }, // 46
    { SPR_SHT2, FB | 8, 5, weapon_action(A_GunLightLow), 48, 0, 0 }, // 47
    { SPR_SHT2, FB | 9, 4, weapon_action(A_GunLightHigh), 1, 0, 0 }, // 48
    { SPR_CHGG, 0, 1, weapon_action(A_GunReady), 49, 0, 0 }, // 49
    { SPR_CHGG, 0, 1, weapon_action(A_GunLower), 50, 0, 0 }, // 50
    { SPR_CHGG, 0, 1, weapon_action(A_GunRaise), 51, 0, 0 }, // 51
    { SPR_CHGG, 0, 4, weapon_action(A_ChaingunFire), 53, 0, 0 }, // 52
    { SPR_CHGG, 1, 4, weapon_action(A_ChaingunFire), 54, 0, 0 }, // 53
    { SPR_CHGG, 1, 0, weapon_action(A_GunRefire), 49, 0, 0 }, // 54
    { SPR_CHGF, FB | 0, 5, weapon_action(A_GunLightLow), 1, 0, 0 }, // 55
    { SPR_CHGF, FB | 1, 5, weapon_action(A_GunLightHigh), 1, 0, 0 }, // 56
    { SPR_MISG, 0, 1, weapon_action(A_GunReady), 57, 0, 0 }, // 57
    { SPR_MISG, 0, 1, weapon_action(A_GunLower), 58, 0, 0 }, // 58
    { SPR_MISG, 0, 1, weapon_action(A_GunRaise), 59, 0, 0 }, // 59
    { SPR_MISG, 1, 8, weapon_action(A_GunMuzzleFlash), 61, 0, 0 }, // 60
    { SPR_MISG, 1, 12, weapon_action(A_RocketFire), 62, 0, 0 }, // 61
    { SPR_MISG, 1, 0, weapon_action(A_GunRefire), 57, 0, 0 }, // 62
    { SPR_MISF, FB | 0, 3, weapon_action(A_GunLightLow), 64, 0, 0 }, // 63
    { SPR_MISF, FB | 1, 4, NO_ACTION, 65, 0, 0 }, // 64
    { SPR_MISF, FB | 2, 4, weapon_action(A_GunLightHigh), 66, 0, 0 }, // 65
    { SPR_MISF, FB | 3, 4, weapon_action(A_GunLightHigh), 1, 0, 0 }, // 66
    { SPR_SAWG, 2, 4, weapon_action(A_GunReady), 68, 0, 0 }, // 67
    { SPR_SAWG, 3, 4, weapon_action(A_GunReady), 67, 0, 0 }, // 68
    { SPR_SAWG, 2, 1, weapon_action(A_GunLower), 69, 0, 0 }, // 69
    { SPR_SAWG, 2, 1, weapon_action(A_GunRaise), 70, 0, 0 }, // 70
    { SPR_SAWG, 0, 4, weapon_action(A_SawCut), 72, 0, 0 }, // 71
    { SPR_SAWG, 1, 4, weapon_action(A_SawCut), 73, 0, 0 }, // 72
    { SPR_SAWG, 1, 0, weapon_action(A_GunRefire), 67, 0, 0 }, // 73
    { SPR_PLSG, 0, 1, weapon_action(A_GunReady), 74, 0, 0 }, // 74
    { SPR_PLSG, 0, 1, weapon_action(A_GunLower), 75, 0, 0 }, // 75
    { SPR_PLSG, 0, 1, weapon_action(A_GunRaise), 76, 0, 0 }, // 76
    { SPR_PLSG, 0, 3, weapon_action(A_PlasmaFire), 78, 0, 0 }, // 77
    { SPR_PLSG, 1, 20, weapon_action(A_GunRefire), 74, 0, 0 }, // 78
    { SPR_PLSF, FB | 0, 4, weapon_action(A_GunLightLow), 1, 0, 0 }, // 79
    { SPR_PLSF, FB | 1, 4, weapon_action(A_GunLightLow), 1, 0, 0 }, // 80
    { SPR_BFGG, 0, 1, weapon_action(A_GunReady), 81, 0, 0 }, // 81
    { SPR_BFGG, 0, 1, weapon_action(A_GunLower), 82, 0, 0 }, // 82
    { SPR_BFGG, 0, 1, weapon_action(A_GunRaise), 83, 0, 0 }, // 83
    { SPR_BFGG, 0, 20, weapon_action(A_BfgChargeSound), 85, 0, 0 }, // 84
    { SPR_BFGG, 1, 10, weapon_action(A_GunMuzzleFlash), 86, 0, 0 }, // 85
    { SPR_BFGG, 1, 10, weapon_action(A_BfgFire), 87, 0, 0 }, // 86
    { SPR_BFGG, 1, 20, weapon_action(A_GunRefire), 81, 0, 0 }, // 87
    { SPR_BFGF, FB | 0, 11, weapon_action(A_GunLightLow), 89, 0, 0 }, // 88
    { SPR_BFGF, FB | 1, 6, weapon_action(A_GunLightHigh), 1, 0, 0 }, // 89
    { SPR_BLUD, 2, 8, NO_ACTION, 91, 0, 0 }, // 90
    { SPR_BLUD, 1, 8, NO_ACTION, 92, 0, 0 }, // 91
    { SPR_BLUD, 0, 8, NO_ACTION, 0, 0, 0 }, // 92
    { SPR_PUFF, FB | 0, 4, NO_ACTION, 94, 0, 0 }, // 93
    { SPR_PUFF, 1, 4, NO_ACTION, 95, 0, 0 }, // 94
    { SPR_PUFF, 2, 4, NO_ACTION, 96, 0, 0 }, // 95
    { SPR_PUFF, 3, 4, NO_ACTION, 0, 0, 0 }, // 96
    { SPR_BAL1, FB | 0, 4, NO_ACTION, 98, 0, 0 }, // 97
    { SPR_BAL1, FB | 1, 4, NO_ACTION, 97, 0, 0 }, // 98
    { SPR_BAL1, FB | 2, 6, NO_ACTION, 100, 0, 0 }, // 99
    { SPR_BAL1, FB | 3, 6, NO_ACTION, 101, 0, 0 }, // 100
    { SPR_BAL1, FB | 4, 6, NO_ACTION, 0, 0, 0 }, // 101
    { SPR_BAL2, FB | 0, 4, NO_ACTION, 103, 0, 0 }, // 102
    { SPR_BAL2, FB | 1, 4, NO_ACTION, 102, 0, 0 }, // 103
    { SPR_BAL2, FB | 2, 6, NO_ACTION, 105, 0, 0 }, // 104
    { SPR_BAL2, FB | 3, 6, NO_ACTION, 106, 0, 0 }, // 105
    { SPR_BAL2, FB | 4, 6, NO_ACTION, 0, 0, 0 }, // 106
    { SPR_PLSS, FB | 0, 6, NO_ACTION, 108, 0, 0 }, // 107
    { SPR_PLSS, FB | 1, 6, NO_ACTION, 107, 0, 0 }, // 108
    { SPR_PLSE, FB | 0, 4, NO_ACTION, 110, 0, 0 }, // 109
    { SPR_PLSE, FB | 1, 4, NO_ACTION, 111, 0, 0 }, // 110
    { SPR_PLSE, FB | 2, 4, NO_ACTION, 112, 0, 0 }, // 111
    { SPR_PLSE, FB | 3, 4, NO_ACTION, 113, 0, 0 }, // 112
    { SPR_PLSE, FB | 4, 4, NO_ACTION, 0, 0, 0 }, // 113
    { SPR_MISL, FB | 0, 1, NO_ACTION, 114, 0, 0 }, // 114
    { SPR_BFS1, FB | 0, 4, NO_ACTION, 116, 0, 0 }, // 115
    { SPR_BFS1, FB | 1, 4, NO_ACTION, 115, 0, 0 }, // 116
    { SPR_BFE1, FB | 0, 8, NO_ACTION, 118, 0, 0 }, // 117
    { SPR_BFE1, FB | 1, 8, NO_ACTION, 119, 0, 0 }, // 118
    { SPR_BFE1, FB | 2, 8, thing_action(A_BfgBurst), 120, 0, 0 }, // 119
    { SPR_BFE1, FB | 3, 8, NO_ACTION, 121, 0, 0 }, // 120
    { SPR_BFE1, FB | 4, 8, NO_ACTION, 122, 0, 0 }, // 121
    { SPR_BFE1, FB | 5, 8, NO_ACTION, 0, 0, 0 }, // 122
    { SPR_BFE2, FB | 0, 8, NO_ACTION, 124, 0, 0 }, // 123
    { SPR_BFE2, FB | 1, 8, NO_ACTION, 125, 0, 0 }, // 124
    { SPR_BFE2, FB | 2, 8, NO_ACTION, 126, 0, 0 }, // 125
    { SPR_BFE2, FB | 3, 8, NO_ACTION, 0, 0, 0 }, // 126
    { SPR_MISL, FB | 1, 8, thing_action(AI_ExplodeBlast), 128, 0, 0 }, // 127
    { SPR_MISL, FB | 2, 6, NO_ACTION, 129, 0, 0 }, // 128
    { SPR_MISL, FB | 3, 4, NO_ACTION, 0, 0, 0 }, // 129
    { SPR_TFOG, FB | 0, 6, NO_ACTION, 131, 0, 0 }, // 130
    { SPR_TFOG, FB | 1, 6, NO_ACTION, 132, 0, 0 }, // 131
    { SPR_TFOG, FB | 0, 6, NO_ACTION, 133, 0, 0 }, // 132
    { SPR_TFOG, FB | 1, 6, NO_ACTION, 134, 0, 0 }, // 133
    { SPR_TFOG, FB | 2, 6, NO_ACTION, 135, 0, 0 }, // 134
    { SPR_TFOG, FB | 3, 6, NO_ACTION, 136, 0, 0 }, // 135
    { SPR_TFOG, FB | 4, 6, NO_ACTION, 137, 0, 0 }, // 136
    { SPR_TFOG, FB | 5, 6, NO_ACTION, 138, 0, 0 }, // 137
    { SPR_TFOG, FB | 6, 6, NO_ACTION, 139, 0, 0 }, // 138
    { SPR_TFOG, FB | 7, 6, NO_ACTION, 140, 0, 0 }, // 139
    { SPR_TFOG, FB | 8, 6, NO_ACTION, 141, 0, 0 }, // 140
    { SPR_TFOG, FB | 9, 6, NO_ACTION, 0, 0, 0 }, // 141
    { SPR_IFOG, FB | 0, 6, NO_ACTION, 143, 0, 0 }, // 142
    { SPR_IFOG, FB | 1, 6, NO_ACTION, 144, 0, 0 }, // 143
    { SPR_IFOG, FB | 0, 6, NO_ACTION, 145, 0, 0 }, // 144
    { SPR_IFOG, FB | 1, 6, NO_ACTION, 146, 0, 0 }, // 145
    { SPR_IFOG, FB | 2, 6, NO_ACTION, 147, 0, 0 }, // 146
    { SPR_IFOG, FB | 3, 6, NO_ACTION, 148, 0, 0 }, // 147
    { SPR_IFOG, FB | 4, 6, NO_ACTION, 0, 0, 0 }, // 148
    { SPR_PLAY, 0, -1, NO_ACTION, 0, 0, 0 }, // 149
    { SPR_PLAY, 0, 4, NO_ACTION, 151, 0, 0 }, // 150
    { SPR_PLAY, 1, 4, NO_ACTION, 152, 0, 0 }, // 151
    { SPR_PLAY, 2, 4, NO_ACTION, 153, 0, 0 }, // 152
    { SPR_PLAY, 3, 4, NO_ACTION, 150, 0, 0 }, // 153
    { SPR_PLAY, 4, 12, NO_ACTION, 149, 0, 0 }, // 154
    { SPR_PLAY, FB | 5, 6, NO_ACTION, 154, 0, 0 }, // 155
    { SPR_PLAY, 6, 4, NO_ACTION, 157, 0, 0 }, // 156
    { SPR_PLAY, 6, 4, thing_action(AI_PainSound), 149, 0, 0 }, // 157
    { SPR_PLAY, 7, 10, NO_ACTION, 159, 0, 0 }, // 158
    { SPR_PLAY, 8, 10, thing_action(AI_PlayerDeathSound), 160, 0, 0 }, // 159
    { SPR_PLAY, 9, 10, thing_action(AI_DropSolid), 161, 0, 0 }, // 160
    { SPR_PLAY, 10, 10, NO_ACTION, 162, 0, 0 }, // 161
    { SPR_PLAY, 11, 10, NO_ACTION, 163, 0, 0 }, // 162
    { SPR_PLAY, 12, 10, NO_ACTION, 164, 0, 0 }, // 163
    { SPR_PLAY, 13, -1, NO_ACTION, 0, 0, 0 }, // 164
    { SPR_PLAY, 14, 5, NO_ACTION, 166, 0, 0 }, // 165
    { SPR_PLAY, 15, 5, thing_action(AI_GibSound), 167, 0, 0 }, // 166
    { SPR_PLAY, 16, 5, thing_action(AI_DropSolid), 168, 0, 0 }, // 167
    { SPR_PLAY, 17, 5, NO_ACTION, 169, 0, 0 }, // 168
    { SPR_PLAY, 18, 5, NO_ACTION, 170, 0, 0 }, // 169
    { SPR_PLAY, 19, 5, NO_ACTION, 171, 0, 0 }, // 170
    { SPR_PLAY, 20, 5, NO_ACTION, 172, 0, 0 }, // 171
    { SPR_PLAY, 21, 5, NO_ACTION, 173, 0, 0 }, // 172
    { SPR_PLAY, 22, -1, NO_ACTION, 0, 0, 0 }, // 173
    { SPR_POSS, 0, 10, thing_action(AI_Watch), 175, 0, 0 }, // 174
    { SPR_POSS, 1, 10, thing_action(AI_Watch), 174, 0, 0 }, // 175
    { SPR_POSS, 0, 4, thing_action(AI_Hunt), 177, 0, 0 }, // 176
    { SPR_POSS, 0, 4, thing_action(AI_Hunt), 178, 0, 0 }, // 177
    { SPR_POSS, 1, 4, thing_action(AI_Hunt), 179, 0, 0 }, // 178
    { SPR_POSS, 1, 4, thing_action(AI_Hunt), 180, 0, 0 }, // 179
    { SPR_POSS, 2, 4, thing_action(AI_Hunt), 181, 0, 0 }, // 180
    { SPR_POSS, 2, 4, thing_action(AI_Hunt), 182, 0, 0 }, // 181
    { SPR_POSS, 3, 4, thing_action(AI_Hunt), 183, 0, 0 }, // 182
    { SPR_POSS, 3, 4, thing_action(AI_Hunt), 176, 0, 0 }, // 183
    { SPR_POSS, 4, 10, thing_action(AI_TurnToTarget), 185, 0, 0 }, // 184
    { SPR_POSS, 5, 8, thing_action(AI_PistolShot), 186, 0, 0 }, // 185
    { SPR_POSS, 4, 8, NO_ACTION, 176, 0, 0 }, // 186
    { SPR_POSS, 6, 3, NO_ACTION, 188, 0, 0 }, // 187
    { SPR_POSS, 6, 3, thing_action(AI_PainSound), 176, 0, 0 }, // 188
    { SPR_POSS, 7, 5, NO_ACTION, 190, 0, 0 }, // 189
    { SPR_POSS, 8, 5, thing_action(AI_DeathSound), 191, 0, 0 }, // 190
    { SPR_POSS, 9, 5, thing_action(AI_DropSolid), 192, 0, 0 }, // 191
    { SPR_POSS, 10, 5, NO_ACTION, 193, 0, 0 }, // 192
    { SPR_POSS, 11, -1, NO_ACTION, 0, 0, 0 }, // 193
    { SPR_POSS, 12, 5, NO_ACTION, 195, 0, 0 }, // 194
    { SPR_POSS, 13, 5, thing_action(AI_GibSound), 196, 0, 0 }, // 195
    { SPR_POSS, 14, 5, thing_action(AI_DropSolid), 197, 0, 0 }, // 196
    { SPR_POSS, 15, 5, NO_ACTION, 198, 0, 0 }, // 197
    { SPR_POSS, 16, 5, NO_ACTION, 199, 0, 0 }, // 198
    { SPR_POSS, 17, 5, NO_ACTION, 200, 0, 0 }, // 199
    { SPR_POSS, 18, 5, NO_ACTION, 201, 0, 0 }, // 200
    { SPR_POSS, 19, 5, NO_ACTION, 202, 0, 0 }, // 201
    { SPR_POSS, 20, -1, NO_ACTION, 0, 0, 0 }, // 202
    { SPR_POSS, 10, 5, NO_ACTION, 204, 0, 0 }, // 203
    { SPR_POSS, 9, 5, NO_ACTION, 205, 0, 0 }, // 204
    { SPR_POSS, 8, 5, NO_ACTION, 206, 0, 0 }, // 205
    { SPR_POSS, 7, 5, NO_ACTION, 176, 0, 0 }, // 206
    { SPR_SPOS, 0, 10, thing_action(AI_Watch), 208, 0, 0 }, // 207
    { SPR_SPOS, 1, 10, thing_action(AI_Watch), 207, 0, 0 }, // 208
    { SPR_SPOS, 0, 3, thing_action(AI_Hunt), 210, 0, 0 }, // 209
    { SPR_SPOS, 0, 3, thing_action(AI_Hunt), 211, 0, 0 }, // 210
    { SPR_SPOS, 1, 3, thing_action(AI_Hunt), 212, 0, 0 }, // 211
    { SPR_SPOS, 1, 3, thing_action(AI_Hunt), 213, 0, 0 }, // 212
    { SPR_SPOS, 2, 3, thing_action(AI_Hunt), 214, 0, 0 }, // 213
    { SPR_SPOS, 2, 3, thing_action(AI_Hunt), 215, 0, 0 }, // 214
    { SPR_SPOS, 3, 3, thing_action(AI_Hunt), 216, 0, 0 }, // 215
    { SPR_SPOS, 3, 3, thing_action(AI_Hunt), 209, 0, 0 }, // 216
    { SPR_SPOS, 4, 10, thing_action(AI_TurnToTarget), 218, 0, 0 }, // 217
    { SPR_SPOS, FB | 5, 10, thing_action(AI_ShotgunBlast), 219, 0, 0 }, // 218
    { SPR_SPOS, 4, 10, NO_ACTION, 209, 0, 0 }, // 219
    { SPR_SPOS, 6, 3, NO_ACTION, 221, 0, 0 }, // 220
    { SPR_SPOS, 6, 3, thing_action(AI_PainSound), 209, 0, 0 }, // 221
    { SPR_SPOS, 7, 5, NO_ACTION, 223, 0, 0 }, // 222
    { SPR_SPOS, 8, 5, thing_action(AI_DeathSound), 224, 0, 0 }, // 223
    { SPR_SPOS, 9, 5, thing_action(AI_DropSolid), 225, 0, 0 }, // 224
    { SPR_SPOS, 10, 5, NO_ACTION, 226, 0, 0 }, // 225
    { SPR_SPOS, 11, -1, NO_ACTION, 0, 0, 0 }, // 226
    { SPR_SPOS, 12, 5, NO_ACTION, 228, 0, 0 }, // 227
    { SPR_SPOS, 13, 5, thing_action(AI_GibSound), 229, 0, 0 }, // 228
    { SPR_SPOS, 14, 5, thing_action(AI_DropSolid), 230, 0, 0 }, // 229
    { SPR_SPOS, 15, 5, NO_ACTION, 231, 0, 0 }, // 230
    { SPR_SPOS, 16, 5, NO_ACTION, 232, 0, 0 }, // 231
    { SPR_SPOS, 17, 5, NO_ACTION, 233, 0, 0 }, // 232
    { SPR_SPOS, 18, 5, NO_ACTION, 234, 0, 0 }, // 233
    { SPR_SPOS, 19, 5, NO_ACTION, 235, 0, 0 }, // 234
    { SPR_SPOS, 20, -1, NO_ACTION, 0, 0, 0 }, // 235
    { SPR_SPOS, 11, 5, NO_ACTION, 237, 0, 0 }, // 236
    { SPR_SPOS, 10, 5, NO_ACTION, 238, 0, 0 }, // 237
    { SPR_SPOS, 9, 5, NO_ACTION, 239, 0, 0 }, // 238
    { SPR_SPOS, 8, 5, NO_ACTION, 240, 0, 0 }, // 239
    { SPR_SPOS, 7, 5, NO_ACTION, 209, 0, 0 }, // 240
    { SPR_VILE, 0, 10, thing_action(AI_Watch), 242, 0, 0 }, // 241
    { SPR_VILE, 1, 10, thing_action(AI_Watch), 241, 0, 0 }, // 242
    { SPR_VILE, 0, 2, thing_action(AI_ArchVileWalk), 244, 0, 0 }, // 243
    { SPR_VILE, 0, 2, thing_action(AI_ArchVileWalk), 245, 0, 0 }, // 244
    { SPR_VILE, 1, 2, thing_action(AI_ArchVileWalk), 246, 0, 0 }, // 245
    { SPR_VILE, 1, 2, thing_action(AI_ArchVileWalk), 247, 0, 0 }, // 246
    { SPR_VILE, 2, 2, thing_action(AI_ArchVileWalk), 248, 0, 0 }, // 247
    { SPR_VILE, 2, 2, thing_action(AI_ArchVileWalk), 249, 0, 0 }, // 248
    { SPR_VILE, 3, 2, thing_action(AI_ArchVileWalk), 250, 0, 0 }, // 249
    { SPR_VILE, 3, 2, thing_action(AI_ArchVileWalk), 251, 0, 0 }, // 250
    { SPR_VILE, 4, 2, thing_action(AI_ArchVileWalk), 252, 0, 0 }, // 251
    { SPR_VILE, 4, 2, thing_action(AI_ArchVileWalk), 253, 0, 0 }, // 252
    { SPR_VILE, 5, 2, thing_action(AI_ArchVileWalk), 254, 0, 0 }, // 253
    { SPR_VILE, 5, 2, thing_action(AI_ArchVileWalk), 243, 0, 0 }, // 254
    { SPR_VILE, FB | 6, 0, thing_action(AI_ArchVileCry), 256, 0, 0 }, // 255
    { SPR_VILE, FB | 6, 10, thing_action(AI_TurnToTarget), 257, 0, 0 }, // 256
    { SPR_VILE, FB | 7, 8, thing_action(AI_ArchVileMark), 258, 0, 0 }, // 257
    { SPR_VILE, FB | 8, 8, thing_action(AI_TurnToTarget), 259, 0, 0 }, // 258
    { SPR_VILE, FB | 9, 8, thing_action(AI_TurnToTarget), 260, 0, 0 }, // 259
    { SPR_VILE, FB | 10, 8, thing_action(AI_TurnToTarget), 261, 0, 0 }, // 260
    { SPR_VILE, FB | 11, 8, thing_action(AI_TurnToTarget), 262, 0, 0 }, // 261
    { SPR_VILE, FB | 12, 8, thing_action(AI_TurnToTarget), 263, 0, 0 }, // 262
    { SPR_VILE, FB | 13, 8, thing_action(AI_TurnToTarget), 264, 0, 0 }, // 263
    { SPR_VILE, FB | 14, 8, thing_action(AI_ArchVileBlast), 265, 0, 0 }, // 264
    { SPR_VILE, FB | 15, 20, NO_ACTION, 243, 0, 0 }, // 265
    { SPR_VILE, FB | 26, 10, NO_ACTION, 267, 0, 0 }, // 266
    { SPR_VILE, FB | 27, 10, NO_ACTION, 268, 0, 0 }, // 267
    { SPR_VILE, FB | 28, 10, NO_ACTION, 243, 0, 0 }, // 268
    { SPR_VILE, 16, 5, NO_ACTION, 270, 0, 0 }, // 269
    { SPR_VILE, 16, 5, thing_action(AI_PainSound), 243, 0, 0 }, // 270
    { SPR_VILE, 16, 7, NO_ACTION, 272, 0, 0 }, // 271
    { SPR_VILE, 17, 7, thing_action(AI_DeathSound), 273, 0, 0 }, // 272
    { SPR_VILE, 18, 7, thing_action(AI_DropSolid), 274, 0, 0 }, // 273
    { SPR_VILE, 19, 7, NO_ACTION, 275, 0, 0 }, // 274
    { SPR_VILE, 20, 7, NO_ACTION, 276, 0, 0 }, // 275
    { SPR_VILE, 21, 7, NO_ACTION, 277, 0, 0 }, // 276
    { SPR_VILE, 22, 7, NO_ACTION, 278, 0, 0 }, // 277
    { SPR_VILE, 23, 5, NO_ACTION, 279, 0, 0 }, // 278
    { SPR_VILE, 24, 5, NO_ACTION, 280, 0, 0 }, // 279
    { SPR_VILE, 25, -1, NO_ACTION, 0, 0, 0 }, // 280
    { SPR_FIRE, FB | 0, 2, thing_action(AI_FlameStart), 282, 0, 0 }, // 281
    { SPR_FIRE, FB | 1, 2, thing_action(AI_FlameFollow), 283, 0, 0 }, // 282
    { SPR_FIRE, FB | 0, 2, thing_action(AI_FlameFollow), 284, 0, 0 }, // 283
    { SPR_FIRE, FB | 1, 2, thing_action(AI_FlameFollow), 285, 0, 0 }, // 284
    { SPR_FIRE, FB | 2, 2, thing_action(AI_FlameCrackle), 286, 0, 0 }, // 285
    { SPR_FIRE, FB | 1, 2, thing_action(AI_FlameFollow), 287, 0, 0 }, // 286
    { SPR_FIRE, FB | 2, 2, thing_action(AI_FlameFollow), 288, 0, 0 }, // 287
    { SPR_FIRE, FB | 1, 2, thing_action(AI_FlameFollow), 289, 0, 0 }, // 288
    { SPR_FIRE, FB | 2, 2, thing_action(AI_FlameFollow), 290, 0, 0 }, // 289
    { SPR_FIRE, FB | 3, 2, thing_action(AI_FlameFollow), 291, 0, 0 }, // 290
    { SPR_FIRE, FB | 2, 2, thing_action(AI_FlameFollow), 292, 0, 0 }, // 291
    { SPR_FIRE, FB | 3, 2, thing_action(AI_FlameFollow), 293, 0, 0 }, // 292
    { SPR_FIRE, FB | 2, 2, thing_action(AI_FlameFollow), 294, 0, 0 }, // 293
    { SPR_FIRE, FB | 3, 2, thing_action(AI_FlameFollow), 295, 0, 0 }, // 294
    { SPR_FIRE, FB | 4, 2, thing_action(AI_FlameFollow), 296, 0, 0 }, // 295
    { SPR_FIRE, FB | 3, 2, thing_action(AI_FlameFollow), 297, 0, 0 }, // 296
    { SPR_FIRE, FB | 4, 2, thing_action(AI_FlameFollow), 298, 0, 0 }, // 297
    { SPR_FIRE, FB | 3, 2, thing_action(AI_FlameFollow), 299, 0, 0 }, // 298
    { SPR_FIRE, FB | 4, 2, thing_action(AI_FlameCrackle), 300, 0, 0 }, // 299
    { SPR_FIRE, FB | 5, 2, thing_action(AI_FlameFollow), 301, 0, 0 }, // 300
    { SPR_FIRE, FB | 6, 2, thing_action(AI_FlameFollow), 302, 0, 0 }, // 301
    { SPR_FIRE, FB | 7, 2, thing_action(AI_FlameFollow), 303, 0, 0 }, // 302
    { SPR_FIRE, FB | 6, 2, thing_action(AI_FlameFollow), 304, 0, 0 }, // 303
    { SPR_FIRE, FB | 7, 2, thing_action(AI_FlameFollow), 305, 0, 0 }, // 304
    { SPR_FIRE, FB | 6, 2, thing_action(AI_FlameFollow), 306, 0, 0 }, // 305
    { SPR_FIRE, FB | 7, 2, thing_action(AI_FlameFollow), 307, 0, 0 }, // 306
    { SPR_FIRE, FB | 6, 2, thing_action(AI_FlameFollow), 308, 0, 0 }, // 307
    { SPR_FIRE, FB | 7, 2, thing_action(AI_FlameFollow), 309, 0, 0 }, // 308
    { SPR_FIRE, FB | 6, 2, thing_action(AI_FlameFollow), 310, 0, 0 }, // 309
    { SPR_FIRE, FB | 7, 2, thing_action(AI_FlameFollow), 0, 0, 0 }, // 310
    { SPR_PUFF, 1, 4, NO_ACTION, 312, 0, 0 }, // 311
    { SPR_PUFF, 2, 4, NO_ACTION, 313, 0, 0 }, // 312
    { SPR_PUFF, 1, 4, NO_ACTION, 314, 0, 0 }, // 313
    { SPR_PUFF, 2, 4, NO_ACTION, 315, 0, 0 }, // 314
    { SPR_PUFF, 3, 4, NO_ACTION, 0, 0, 0 }, // 315
    { SPR_FATB, FB | 0, 2, thing_action(AI_HomingSteer), 317, 0, 0 }, // 316
    { SPR_FATB, FB | 1, 2, thing_action(AI_HomingSteer), 316, 0, 0 }, // 317
    { SPR_FBXP, FB | 0, 8, NO_ACTION, 319, 0, 0 }, // 318
    { SPR_FBXP, FB | 1, 6, NO_ACTION, 320, 0, 0 }, // 319
    { SPR_FBXP, FB | 2, 4, NO_ACTION, 0, 0, 0 }, // 320
    { SPR_SKEL, 0, 10, thing_action(AI_Watch), 322, 0, 0 }, // 321
    { SPR_SKEL, 1, 10, thing_action(AI_Watch), 321, 0, 0 }, // 322
    { SPR_SKEL, 0, 2, thing_action(AI_Hunt), 324, 0, 0 }, // 323
    { SPR_SKEL, 0, 2, thing_action(AI_Hunt), 325, 0, 0 }, // 324
    { SPR_SKEL, 1, 2, thing_action(AI_Hunt), 326, 0, 0 }, // 325
    { SPR_SKEL, 1, 2, thing_action(AI_Hunt), 327, 0, 0 }, // 326
    { SPR_SKEL, 2, 2, thing_action(AI_Hunt), 328, 0, 0 }, // 327
    { SPR_SKEL, 2, 2, thing_action(AI_Hunt), 329, 0, 0 }, // 328
    { SPR_SKEL, 3, 2, thing_action(AI_Hunt), 330, 0, 0 }, // 329
    { SPR_SKEL, 3, 2, thing_action(AI_Hunt), 331, 0, 0 }, // 330
    { SPR_SKEL, 4, 2, thing_action(AI_Hunt), 332, 0, 0 }, // 331
    { SPR_SKEL, 4, 2, thing_action(AI_Hunt), 333, 0, 0 }, // 332
    { SPR_SKEL, 5, 2, thing_action(AI_Hunt), 334, 0, 0 }, // 333
    { SPR_SKEL, 5, 2, thing_action(AI_Hunt), 323, 0, 0 }, // 334
    { SPR_SKEL, 6, 0, thing_action(AI_TurnToTarget), 336, 0, 0 }, // 335
    { SPR_SKEL, 6, 6, thing_action(AI_RevenantSwing), 337, 0, 0 }, // 336
    { SPR_SKEL, 7, 6, thing_action(AI_TurnToTarget), 338, 0, 0 }, // 337
    { SPR_SKEL, 8, 6, thing_action(AI_RevenantPunch), 323, 0, 0 }, // 338
    { SPR_SKEL, FB | 9, 0, thing_action(AI_TurnToTarget), 340, 0, 0 }, // 339
    { SPR_SKEL, FB | 9, 10, thing_action(AI_TurnToTarget), 341, 0, 0 }, // 340
    { SPR_SKEL, 10, 10, thing_action(AI_RevenantMissile), 342, 0, 0 }, // 341
    { SPR_SKEL, 10, 10, thing_action(AI_TurnToTarget), 323, 0, 0 }, // 342
    { SPR_SKEL, 11, 5, NO_ACTION, 344, 0, 0 }, // 343
    { SPR_SKEL, 11, 5, thing_action(AI_PainSound), 323, 0, 0 }, // 344
    { SPR_SKEL, 11, 7, NO_ACTION, 346, 0, 0 }, // 345
    { SPR_SKEL, 12, 7, NO_ACTION, 347, 0, 0 }, // 346
    { SPR_SKEL, 13, 7, thing_action(AI_DeathSound), 348, 0, 0 }, // 347
    { SPR_SKEL, 14, 7, thing_action(AI_DropSolid), 349, 0, 0 }, // 348
    { SPR_SKEL, 15, 7, NO_ACTION, 350, 0, 0 }, // 349
    { SPR_SKEL, 16, -1, NO_ACTION, 0, 0, 0 }, // 350
    { SPR_SKEL, 16, 5, NO_ACTION, 352, 0, 0 }, // 351
    { SPR_SKEL, 15, 5, NO_ACTION, 353, 0, 0 }, // 352
    { SPR_SKEL, 14, 5, NO_ACTION, 354, 0, 0 }, // 353
    { SPR_SKEL, 13, 5, NO_ACTION, 355, 0, 0 }, // 354
    { SPR_SKEL, 12, 5, NO_ACTION, 356, 0, 0 }, // 355
    { SPR_SKEL, 11, 5, NO_ACTION, 323, 0, 0 }, // 356
    { SPR_MANF, FB | 0, 4, NO_ACTION, 358, 0, 0 }, // 357
    { SPR_MANF, FB | 1, 4, NO_ACTION, 357, 0, 0 }, // 358
    { SPR_MISL, FB | 1, 8, NO_ACTION, 360, 0, 0 }, // 359
    { SPR_MISL, FB | 2, 6, NO_ACTION, 361, 0, 0 }, // 360
    { SPR_MISL, FB | 3, 4, NO_ACTION, 0, 0, 0 }, // 361
    { SPR_FATT, 0, 15, thing_action(AI_Watch), 363, 0, 0 }, // 362
    { SPR_FATT, 1, 15, thing_action(AI_Watch), 362, 0, 0 }, // 363
    { SPR_FATT, 0, 4, thing_action(AI_Hunt), 365, 0, 0 }, // 364
    { SPR_FATT, 0, 4, thing_action(AI_Hunt), 366, 0, 0 }, // 365
    { SPR_FATT, 1, 4, thing_action(AI_Hunt), 367, 0, 0 }, // 366
    { SPR_FATT, 1, 4, thing_action(AI_Hunt), 368, 0, 0 }, // 367
    { SPR_FATT, 2, 4, thing_action(AI_Hunt), 369, 0, 0 }, // 368
    { SPR_FATT, 2, 4, thing_action(AI_Hunt), 370, 0, 0 }, // 369
    { SPR_FATT, 3, 4, thing_action(AI_Hunt), 371, 0, 0 }, // 370
    { SPR_FATT, 3, 4, thing_action(AI_Hunt), 372, 0, 0 }, // 371
    { SPR_FATT, 4, 4, thing_action(AI_Hunt), 373, 0, 0 }, // 372
    { SPR_FATT, 4, 4, thing_action(AI_Hunt), 374, 0, 0 }, // 373
    { SPR_FATT, 5, 4, thing_action(AI_Hunt), 375, 0, 0 }, // 374
    { SPR_FATT, 5, 4, thing_action(AI_Hunt), 364, 0, 0 }, // 375
    { SPR_FATT, 6, 20, thing_action(AI_MancubusRaise), 377, 0, 0 }, // 376
    { SPR_FATT, FB | 7, 10, thing_action(AI_MancubusAttack1), 378, 0, 0 }, // 377
    { SPR_FATT, 6, 5, thing_action(AI_TurnToTarget), 379, 0, 0 }, // 378
    { SPR_FATT, 6, 5, thing_action(AI_TurnToTarget), 380, 0, 0 }, // 379
    { SPR_FATT, FB | 7, 10, thing_action(AI_MancubusAttack2), 381, 0, 0 }, // 380
    { SPR_FATT, 6, 5, thing_action(AI_TurnToTarget), 382, 0, 0 }, // 381
    { SPR_FATT, 6, 5, thing_action(AI_TurnToTarget), 383, 0, 0 }, // 382
    { SPR_FATT, FB | 7, 10, thing_action(AI_MancubusAttack3), 384, 0, 0 }, // 383
    { SPR_FATT, 6, 5, thing_action(AI_TurnToTarget), 385, 0, 0 }, // 384
    { SPR_FATT, 6, 5, thing_action(AI_TurnToTarget), 364, 0, 0 }, // 385
    { SPR_FATT, 9, 3, NO_ACTION, 387, 0, 0 }, // 386
    { SPR_FATT, 9, 3, thing_action(AI_PainSound), 364, 0, 0 }, // 387
    { SPR_FATT, 10, 6, NO_ACTION, 389, 0, 0 }, // 388
    { SPR_FATT, 11, 6, thing_action(AI_DeathSound), 390, 0, 0 }, // 389
    { SPR_FATT, 12, 6, thing_action(AI_DropSolid), 391, 0, 0 }, // 390
    { SPR_FATT, 13, 6, NO_ACTION, 392, 0, 0 }, // 391
    { SPR_FATT, 14, 6, NO_ACTION, 393, 0, 0 }, // 392
    { SPR_FATT, 15, 6, NO_ACTION, 394, 0, 0 }, // 393
    { SPR_FATT, 16, 6, NO_ACTION, 395, 0, 0 }, // 394
    { SPR_FATT, 17, 6, NO_ACTION, 396, 0, 0 }, // 395
    { SPR_FATT, 18, 6, NO_ACTION, 397, 0, 0 }, // 396
    { SPR_FATT, 19, -1, thing_action(AI_BossKilled), 0, 0, 0 }, // 397
    { SPR_FATT, 17, 5, NO_ACTION, 399, 0, 0 }, // 398
    { SPR_FATT, 16, 5, NO_ACTION, 400, 0, 0 }, // 399
    { SPR_FATT, 15, 5, NO_ACTION, 401, 0, 0 }, // 400
    { SPR_FATT, 14, 5, NO_ACTION, 402, 0, 0 }, // 401
    { SPR_FATT, 13, 5, NO_ACTION, 403, 0, 0 }, // 402
    { SPR_FATT, 12, 5, NO_ACTION, 404, 0, 0 }, // 403
    { SPR_FATT, 11, 5, NO_ACTION, 405, 0, 0 }, // 404
    { SPR_FATT, 10, 5, NO_ACTION, 364, 0, 0 }, // 405
    { SPR_CPOS, 0, 10, thing_action(AI_Watch), 407, 0, 0 }, // 406
    { SPR_CPOS, 1, 10, thing_action(AI_Watch), 406, 0, 0 }, // 407
    { SPR_CPOS, 0, 3, thing_action(AI_Hunt), 409, 0, 0 }, // 408
    { SPR_CPOS, 0, 3, thing_action(AI_Hunt), 410, 0, 0 }, // 409
    { SPR_CPOS, 1, 3, thing_action(AI_Hunt), 411, 0, 0 }, // 410
    { SPR_CPOS, 1, 3, thing_action(AI_Hunt), 412, 0, 0 }, // 411
    { SPR_CPOS, 2, 3, thing_action(AI_Hunt), 413, 0, 0 }, // 412
    { SPR_CPOS, 2, 3, thing_action(AI_Hunt), 414, 0, 0 }, // 413
    { SPR_CPOS, 3, 3, thing_action(AI_Hunt), 415, 0, 0 }, // 414
    { SPR_CPOS, 3, 3, thing_action(AI_Hunt), 408, 0, 0 }, // 415
    { SPR_CPOS, 4, 10, thing_action(AI_TurnToTarget), 417, 0, 0 }, // 416
    { SPR_CPOS, FB | 5, 4, thing_action(AI_ChaingunShot), 418, 0, 0 }, // 417
    { SPR_CPOS, FB | 4, 4, thing_action(AI_ChaingunShot), 419, 0, 0 }, // 418
    { SPR_CPOS, 5, 1, thing_action(AI_ContinueFire), 417, 0, 0 }, // 419
    { SPR_CPOS, 6, 3, NO_ACTION, 421, 0, 0 }, // 420
    { SPR_CPOS, 6, 3, thing_action(AI_PainSound), 408, 0, 0 }, // 421
    { SPR_CPOS, 7, 5, NO_ACTION, 423, 0, 0 }, // 422
    { SPR_CPOS, 8, 5, thing_action(AI_DeathSound), 424, 0, 0 }, // 423
    { SPR_CPOS, 9, 5, thing_action(AI_DropSolid), 425, 0, 0 }, // 424
    { SPR_CPOS, 10, 5, NO_ACTION, 426, 0, 0 }, // 425
    { SPR_CPOS, 11, 5, NO_ACTION, 427, 0, 0 }, // 426
    { SPR_CPOS, 12, 5, NO_ACTION, 428, 0, 0 }, // 427
    { SPR_CPOS, 13, -1, NO_ACTION, 0, 0, 0 }, // 428
    { SPR_CPOS, 14, 5, NO_ACTION, 430, 0, 0 }, // 429
    { SPR_CPOS, 15, 5, thing_action(AI_GibSound), 431, 0, 0 }, // 430
    { SPR_CPOS, 16, 5, thing_action(AI_DropSolid), 432, 0, 0 }, // 431
    { SPR_CPOS, 17, 5, NO_ACTION, 433, 0, 0 }, // 432
    { SPR_CPOS, 18, 5, NO_ACTION, 434, 0, 0 }, // 433
    { SPR_CPOS, 19, -1, NO_ACTION, 0, 0, 0 }, // 434
    { SPR_CPOS, 13, 5, NO_ACTION, 436, 0, 0 }, // 435
    { SPR_CPOS, 12, 5, NO_ACTION, 437, 0, 0 }, // 436
    { SPR_CPOS, 11, 5, NO_ACTION, 438, 0, 0 }, // 437
    { SPR_CPOS, 10, 5, NO_ACTION, 439, 0, 0 }, // 438
    { SPR_CPOS, 9, 5, NO_ACTION, 440, 0, 0 }, // 439
    { SPR_CPOS, 8, 5, NO_ACTION, 441, 0, 0 }, // 440
    { SPR_CPOS, 7, 5, NO_ACTION, 408, 0, 0 }, // 441
    { SPR_TROO, 0, 10, thing_action(AI_Watch), 443, 0, 0 }, // 442
    { SPR_TROO, 1, 10, thing_action(AI_Watch), 442, 0, 0 }, // 443
    { SPR_TROO, 0, 3, thing_action(AI_Hunt), 445, 0, 0 }, // 444
    { SPR_TROO, 0, 3, thing_action(AI_Hunt), 446, 0, 0 }, // 445
    { SPR_TROO, 1, 3, thing_action(AI_Hunt), 447, 0, 0 }, // 446
    { SPR_TROO, 1, 3, thing_action(AI_Hunt), 448, 0, 0 }, // 447
    { SPR_TROO, 2, 3, thing_action(AI_Hunt), 449, 0, 0 }, // 448
    { SPR_TROO, 2, 3, thing_action(AI_Hunt), 450, 0, 0 }, // 449
    { SPR_TROO, 3, 3, thing_action(AI_Hunt), 451, 0, 0 }, // 450
    { SPR_TROO, 3, 3, thing_action(AI_Hunt), 444, 0, 0 }, // 451
    { SPR_TROO, 4, 8, thing_action(AI_TurnToTarget), 453, 0, 0 }, // 452
    { SPR_TROO, 5, 8, thing_action(AI_TurnToTarget), 454, 0, 0 }, // 453
    { SPR_TROO, 6, 6, thing_action(AI_ImpAttack), 444, 0, 0 }, // 454
    { SPR_TROO, 7, 2, NO_ACTION, 456, 0, 0 }, // 455
    { SPR_TROO, 7, 2, thing_action(AI_PainSound), 444, 0, 0 }, // 456
    { SPR_TROO, 8, 8, NO_ACTION, 458, 0, 0 }, // 457
    { SPR_TROO, 9, 8, thing_action(AI_DeathSound), 459, 0, 0 }, // 458
    { SPR_TROO, 10, 6, NO_ACTION, 460, 0, 0 }, // 459
    { SPR_TROO, 11, 6, thing_action(AI_DropSolid), 461, 0, 0 }, // 460
    { SPR_TROO, 12, -1, NO_ACTION, 0, 0, 0 }, // 461
    { SPR_TROO, 13, 5, NO_ACTION, 463, 0, 0 }, // 462
    { SPR_TROO, 14, 5, thing_action(AI_GibSound), 464, 0, 0 }, // 463
    { SPR_TROO, 15, 5, NO_ACTION, 465, 0, 0 }, // 464
    { SPR_TROO, 16, 5, thing_action(AI_DropSolid), 466, 0, 0 }, // 465
    { SPR_TROO, 17, 5, NO_ACTION, 467, 0, 0 }, // 466
    { SPR_TROO, 18, 5, NO_ACTION, 468, 0, 0 }, // 467
    { SPR_TROO, 19, 5, NO_ACTION, 469, 0, 0 }, // 468
    { SPR_TROO, 20, -1, NO_ACTION, 0, 0, 0 }, // 469
    { SPR_TROO, 12, 8, NO_ACTION, 471, 0, 0 }, // 470
    { SPR_TROO, 11, 8, NO_ACTION, 472, 0, 0 }, // 471
    { SPR_TROO, 10, 6, NO_ACTION, 473, 0, 0 }, // 472
    { SPR_TROO, 9, 6, NO_ACTION, 474, 0, 0 }, // 473
    { SPR_TROO, 8, 6, NO_ACTION, 444, 0, 0 }, // 474
    { SPR_SARG, 0, 10, thing_action(AI_Watch), 476, 0, 0 }, // 475
    { SPR_SARG, 1, 10, thing_action(AI_Watch), 475, 0, 0 }, // 476
    { SPR_SARG, 0, 2, thing_action(AI_Hunt), 478, 0, 0 }, // 477
    { SPR_SARG, 0, 2, thing_action(AI_Hunt), 479, 0, 0 }, // 478
    { SPR_SARG, 1, 2, thing_action(AI_Hunt), 480, 0, 0 }, // 479
    { SPR_SARG, 1, 2, thing_action(AI_Hunt), 481, 0, 0 }, // 480
    { SPR_SARG, 2, 2, thing_action(AI_Hunt), 482, 0, 0 }, // 481
    { SPR_SARG, 2, 2, thing_action(AI_Hunt), 483, 0, 0 }, // 482
    { SPR_SARG, 3, 2, thing_action(AI_Hunt), 484, 0, 0 }, // 483
    { SPR_SARG, 3, 2, thing_action(AI_Hunt), 477, 0, 0 }, // 484
    { SPR_SARG, 4, 8, thing_action(AI_TurnToTarget), 486, 0, 0 }, // 485
    { SPR_SARG, 5, 8, thing_action(AI_TurnToTarget), 487, 0, 0 }, // 486
    { SPR_SARG, 6, 8, thing_action(AI_DemonBite), 477, 0, 0 }, // 487
    { SPR_SARG, 7, 2, NO_ACTION, 489, 0, 0 }, // 488
    { SPR_SARG, 7, 2, thing_action(AI_PainSound), 477, 0, 0 }, // 489
    { SPR_SARG, 8, 8, NO_ACTION, 491, 0, 0 }, // 490
    { SPR_SARG, 9, 8, thing_action(AI_DeathSound), 492, 0, 0 }, // 491
    { SPR_SARG, 10, 4, NO_ACTION, 493, 0, 0 }, // 492
    { SPR_SARG, 11, 4, thing_action(AI_DropSolid), 494, 0, 0 }, // 493
    { SPR_SARG, 12, 4, NO_ACTION, 495, 0, 0 }, // 494
    { SPR_SARG, 13, -1, NO_ACTION, 0, 0, 0 }, // 495
    { SPR_SARG, 13, 5, NO_ACTION, 497, 0, 0 }, // 496
    { SPR_SARG, 12, 5, NO_ACTION, 498, 0, 0 }, // 497
    { SPR_SARG, 11, 5, NO_ACTION, 499, 0, 0 }, // 498
    { SPR_SARG, 10, 5, NO_ACTION, 500, 0, 0 }, // 499
    { SPR_SARG, 9, 5, NO_ACTION, 501, 0, 0 }, // 500
    { SPR_SARG, 8, 5, NO_ACTION, 477, 0, 0 }, // 501
    { SPR_HEAD, 0, 10, thing_action(AI_Watch), 502, 0, 0 }, // 502
    { SPR_HEAD, 0, 3, thing_action(AI_Hunt), 503, 0, 0 }, // 503
    { SPR_HEAD, 1, 5, thing_action(AI_TurnToTarget), 505, 0, 0 }, // 504
    { SPR_HEAD, 2, 5, thing_action(AI_TurnToTarget), 506, 0, 0 }, // 505
    { SPR_HEAD, FB | 3, 5, thing_action(AI_CacoAttack), 503, 0, 0 }, // 506
    { SPR_HEAD, 4, 3, NO_ACTION, 508, 0, 0 }, // 507
    { SPR_HEAD, 4, 3, thing_action(AI_PainSound), 509, 0, 0 }, // 508
    { SPR_HEAD, 5, 6, NO_ACTION, 503, 0, 0 }, // 509
    { SPR_HEAD, 6, 8, NO_ACTION, 511, 0, 0 }, // 510
    { SPR_HEAD, 7, 8, thing_action(AI_DeathSound), 512, 0, 0 }, // 511
    { SPR_HEAD, 8, 8, NO_ACTION, 513, 0, 0 }, // 512
    { SPR_HEAD, 9, 8, NO_ACTION, 514, 0, 0 }, // 513
    { SPR_HEAD, 10, 8, thing_action(AI_DropSolid), 515, 0, 0 }, // 514
    { SPR_HEAD, 11, -1, NO_ACTION, 0, 0, 0 }, // 515
    { SPR_HEAD, 11, 8, NO_ACTION, 517, 0, 0 }, // 516
    { SPR_HEAD, 10, 8, NO_ACTION, 518, 0, 0 }, // 517
    { SPR_HEAD, 9, 8, NO_ACTION, 519, 0, 0 }, // 518
    { SPR_HEAD, 8, 8, NO_ACTION, 520, 0, 0 }, // 519
    { SPR_HEAD, 7, 8, NO_ACTION, 521, 0, 0 }, // 520
    { SPR_HEAD, 6, 8, NO_ACTION, 503, 0, 0 }, // 521
    { SPR_BAL7, FB | 0, 4, NO_ACTION, 523, 0, 0 }, // 522
    { SPR_BAL7, FB | 1, 4, NO_ACTION, 522, 0, 0 }, // 523
    { SPR_BAL7, FB | 2, 6, NO_ACTION, 525, 0, 0 }, // 524
    { SPR_BAL7, FB | 3, 6, NO_ACTION, 526, 0, 0 }, // 525
    { SPR_BAL7, FB | 4, 6, NO_ACTION, 0, 0, 0 }, // 526
    { SPR_BOSS, 0, 10, thing_action(AI_Watch), 528, 0, 0 }, // 527
    { SPR_BOSS, 1, 10, thing_action(AI_Watch), 527, 0, 0 }, // 528
    { SPR_BOSS, 0, 3, thing_action(AI_Hunt), 530, 0, 0 }, // 529
    { SPR_BOSS, 0, 3, thing_action(AI_Hunt), 531, 0, 0 }, // 530
    { SPR_BOSS, 1, 3, thing_action(AI_Hunt), 532, 0, 0 }, // 531
    { SPR_BOSS, 1, 3, thing_action(AI_Hunt), 533, 0, 0 }, // 532
    { SPR_BOSS, 2, 3, thing_action(AI_Hunt), 534, 0, 0 }, // 533
    { SPR_BOSS, 2, 3, thing_action(AI_Hunt), 535, 0, 0 }, // 534
    { SPR_BOSS, 3, 3, thing_action(AI_Hunt), 536, 0, 0 }, // 535
    { SPR_BOSS, 3, 3, thing_action(AI_Hunt), 529, 0, 0 }, // 536
    { SPR_BOSS, 4, 8, thing_action(AI_TurnToTarget), 538, 0, 0 }, // 537
    { SPR_BOSS, 5, 8, thing_action(AI_TurnToTarget), 539, 0, 0 }, // 538
    { SPR_BOSS, 6, 8, thing_action(AI_BaronAttack), 529, 0, 0 }, // 539
    { SPR_BOSS, 7, 2, NO_ACTION, 541, 0, 0 }, // 540
    { SPR_BOSS, 7, 2, thing_action(AI_PainSound), 529, 0, 0 }, // 541
    { SPR_BOSS, 8, 8, NO_ACTION, 543, 0, 0 }, // 542
    { SPR_BOSS, 9, 8, thing_action(AI_DeathSound), 544, 0, 0 }, // 543
    { SPR_BOSS, 10, 8, NO_ACTION, 545, 0, 0 }, // 544
    { SPR_BOSS, 11, 8, thing_action(AI_DropSolid), 546, 0, 0 }, // 545
    { SPR_BOSS, 12, 8, NO_ACTION, 547, 0, 0 }, // 546
    { SPR_BOSS, 13, 8, NO_ACTION, 548, 0, 0 }, // 547
    { SPR_BOSS, 14, -1, thing_action(AI_BossKilled), 0, 0, 0 }, // 548
    { SPR_BOSS, 14, 8, NO_ACTION, 550, 0, 0 }, // 549
    { SPR_BOSS, 13, 8, NO_ACTION, 551, 0, 0 }, // 550
    { SPR_BOSS, 12, 8, NO_ACTION, 552, 0, 0 }, // 551
    { SPR_BOSS, 11, 8, NO_ACTION, 553, 0, 0 }, // 552
    { SPR_BOSS, 10, 8, NO_ACTION, 554, 0, 0 }, // 553
    { SPR_BOSS, 9, 8, NO_ACTION, 555, 0, 0 }, // 554
    { SPR_BOSS, 8, 8, NO_ACTION, 529, 0, 0 }, // 555
    { SPR_BOS2, 0, 10, thing_action(AI_Watch), 557, 0, 0 }, // 556
    { SPR_BOS2, 1, 10, thing_action(AI_Watch), 556, 0, 0 }, // 557
    { SPR_BOS2, 0, 3, thing_action(AI_Hunt), 559, 0, 0 }, // 558
    { SPR_BOS2, 0, 3, thing_action(AI_Hunt), 560, 0, 0 }, // 559
    { SPR_BOS2, 1, 3, thing_action(AI_Hunt), 561, 0, 0 }, // 560
    { SPR_BOS2, 1, 3, thing_action(AI_Hunt), 562, 0, 0 }, // 561
    { SPR_BOS2, 2, 3, thing_action(AI_Hunt), 563, 0, 0 }, // 562
    { SPR_BOS2, 2, 3, thing_action(AI_Hunt), 564, 0, 0 }, // 563
    { SPR_BOS2, 3, 3, thing_action(AI_Hunt), 565, 0, 0 }, // 564
    { SPR_BOS2, 3, 3, thing_action(AI_Hunt), 558, 0, 0 }, // 565
    { SPR_BOS2, 4, 8, thing_action(AI_TurnToTarget), 567, 0, 0 }, // 566
    { SPR_BOS2, 5, 8, thing_action(AI_TurnToTarget), 568, 0, 0 }, // 567
    { SPR_BOS2, 6, 8, thing_action(AI_BaronAttack), 558, 0, 0 }, // 568
    { SPR_BOS2, 7, 2, NO_ACTION, 570, 0, 0 }, // 569
    { SPR_BOS2, 7, 2, thing_action(AI_PainSound), 558, 0, 0 }, // 570
    { SPR_BOS2, 8, 8, NO_ACTION, 572, 0, 0 }, // 571
    { SPR_BOS2, 9, 8, thing_action(AI_DeathSound), 573, 0, 0 }, // 572
    { SPR_BOS2, 10, 8, NO_ACTION, 574, 0, 0 }, // 573
    { SPR_BOS2, 11, 8, thing_action(AI_DropSolid), 575, 0, 0 }, // 574
    { SPR_BOS2, 12, 8, NO_ACTION, 576, 0, 0 }, // 575
    { SPR_BOS2, 13, 8, NO_ACTION, 577, 0, 0 }, // 576
    { SPR_BOS2, 14, -1, NO_ACTION, 0, 0, 0 }, // 577
    { SPR_BOS2, 14, 8, NO_ACTION, 579, 0, 0 }, // 578
    { SPR_BOS2, 13, 8, NO_ACTION, 580, 0, 0 }, // 579
    { SPR_BOS2, 12, 8, NO_ACTION, 581, 0, 0 }, // 580
    { SPR_BOS2, 11, 8, NO_ACTION, 582, 0, 0 }, // 581
    { SPR_BOS2, 10, 8, NO_ACTION, 583, 0, 0 }, // 582
    { SPR_BOS2, 9, 8, NO_ACTION, 584, 0, 0 }, // 583
    { SPR_BOS2, 8, 8, NO_ACTION, 558, 0, 0 }, // 584
    { SPR_SKUL, FB | 0, 10, thing_action(AI_Watch), 586, 0, 0 }, // 585
    { SPR_SKUL, FB | 1, 10, thing_action(AI_Watch), 585, 0, 0 }, // 586
    { SPR_SKUL, FB | 0, 6, thing_action(AI_Hunt), 588, 0, 0 }, // 587
    { SPR_SKUL, FB | 1, 6, thing_action(AI_Hunt), 587, 0, 0 }, // 588
    { SPR_SKUL, FB | 2, 10, thing_action(AI_TurnToTarget), 590, 0, 0 }, // 589
    { SPR_SKUL, FB | 3, 4, thing_action(AI_SkullCharge), 591, 0, 0 }, // 590
    { SPR_SKUL, FB | 2, 4, NO_ACTION, 592, 0, 0 }, // 591
    { SPR_SKUL, FB | 3, 4, NO_ACTION, 591, 0, 0 }, // 592
    { SPR_SKUL, FB | 4, 3, NO_ACTION, 594, 0, 0 }, // 593
    { SPR_SKUL, FB | 4, 3, thing_action(AI_PainSound), 587, 0, 0 }, // 594
    { SPR_SKUL, FB | 5, 6, NO_ACTION, 596, 0, 0 }, // 595
    { SPR_SKUL, FB | 6, 6, thing_action(AI_DeathSound), 597, 0, 0 }, // 596
    { SPR_SKUL, FB | 7, 6, NO_ACTION, 598, 0, 0 }, // 597
    { SPR_SKUL, FB | 8, 6, thing_action(AI_DropSolid), 599, 0, 0 }, // 598
    { SPR_SKUL, 9, 6, NO_ACTION, 600, 0, 0 }, // 599
    { SPR_SKUL, 10, 6, NO_ACTION, 0, 0, 0 }, // 600
    { SPR_SPID, 0, 10, thing_action(AI_Watch), 602, 0, 0 }, // 601
    { SPR_SPID, 1, 10, thing_action(AI_Watch), 601, 0, 0 }, // 602
    { SPR_SPID, 0, 3, thing_action(AI_MetalStep), 604, 0, 0 }, // 603
    { SPR_SPID, 0, 3, thing_action(AI_Hunt), 605, 0, 0 }, // 604
    { SPR_SPID, 1, 3, thing_action(AI_Hunt), 606, 0, 0 }, // 605
    { SPR_SPID, 1, 3, thing_action(AI_Hunt), 607, 0, 0 }, // 606
    { SPR_SPID, 2, 3, thing_action(AI_MetalStep), 608, 0, 0 }, // 607
    { SPR_SPID, 2, 3, thing_action(AI_Hunt), 609, 0, 0 }, // 608
    { SPR_SPID, 3, 3, thing_action(AI_Hunt), 610, 0, 0 }, // 609
    { SPR_SPID, 3, 3, thing_action(AI_Hunt), 611, 0, 0 }, // 610
    { SPR_SPID, 4, 3, thing_action(AI_MetalStep), 612, 0, 0 }, // 611
    { SPR_SPID, 4, 3, thing_action(AI_Hunt), 613, 0, 0 }, // 612
    { SPR_SPID, 5, 3, thing_action(AI_Hunt), 614, 0, 0 }, // 613
    { SPR_SPID, 5, 3, thing_action(AI_Hunt), 603, 0, 0 }, // 614
    { SPR_SPID, FB | 0, 20, thing_action(AI_TurnToTarget), 616, 0, 0 }, // 615
    { SPR_SPID, FB | 6, 4, thing_action(AI_ShotgunBlast), 617, 0, 0 }, // 616
    { SPR_SPID, FB | 7, 4, thing_action(AI_ShotgunBlast), 618, 0, 0 }, // 617
    { SPR_SPID, FB | 7, 1, thing_action(AI_ContinueFireSpider), 616, 0, 0 }, // 618
    { SPR_SPID, 8, 3, NO_ACTION, 620, 0, 0 }, // 619
    { SPR_SPID, 8, 3, thing_action(AI_PainSound), 603, 0, 0 }, // 620
    { SPR_SPID, 9, 20, thing_action(AI_DeathSound), 622, 0, 0 }, // 621
    { SPR_SPID, 10, 10, thing_action(AI_DropSolid), 623, 0, 0 }, // 622
    { SPR_SPID, 11, 10, NO_ACTION, 624, 0, 0 }, // 623
    { SPR_SPID, 12, 10, NO_ACTION, 625, 0, 0 }, // 624
    { SPR_SPID, 13, 10, NO_ACTION, 626, 0, 0 }, // 625
    { SPR_SPID, 14, 10, NO_ACTION, 627, 0, 0 }, // 626
    { SPR_SPID, 15, 10, NO_ACTION, 628, 0, 0 }, // 627
    { SPR_SPID, 16, 10, NO_ACTION, 629, 0, 0 }, // 628
    { SPR_SPID, 17, 10, NO_ACTION, 630, 0, 0 }, // 629
    { SPR_SPID, 18, 30, NO_ACTION, 631, 0, 0 }, // 630
    { SPR_SPID, 18, -1, thing_action(AI_BossKilled), 0, 0, 0 }, // 631
    { SPR_BSPI, 0, 10, thing_action(AI_Watch), 633, 0, 0 }, // 632
    { SPR_BSPI, 1, 10, thing_action(AI_Watch), 632, 0, 0 }, // 633
    { SPR_BSPI, 0, 20, NO_ACTION, 635, 0, 0 }, // 634
    { SPR_BSPI, 0, 3, thing_action(AI_SpiderStep), 636, 0, 0 }, // 635
    { SPR_BSPI, 0, 3, thing_action(AI_Hunt), 637, 0, 0 }, // 636
    { SPR_BSPI, 1, 3, thing_action(AI_Hunt), 638, 0, 0 }, // 637
    { SPR_BSPI, 1, 3, thing_action(AI_Hunt), 639, 0, 0 }, // 638
    { SPR_BSPI, 2, 3, thing_action(AI_Hunt), 640, 0, 0 }, // 639
    { SPR_BSPI, 2, 3, thing_action(AI_Hunt), 641, 0, 0 }, // 640
    { SPR_BSPI, 3, 3, thing_action(AI_SpiderStep), 642, 0, 0 }, // 641
    { SPR_BSPI, 3, 3, thing_action(AI_Hunt), 643, 0, 0 }, // 642
    { SPR_BSPI, 4, 3, thing_action(AI_Hunt), 644, 0, 0 }, // 643
    { SPR_BSPI, 4, 3, thing_action(AI_Hunt), 645, 0, 0 }, // 644
    { SPR_BSPI, 5, 3, thing_action(AI_Hunt), 646, 0, 0 }, // 645
    { SPR_BSPI, 5, 3, thing_action(AI_Hunt), 635, 0, 0 }, // 646
    { SPR_BSPI, FB | 0, 20, thing_action(AI_TurnToTarget), 648, 0, 0 }, // 647
    { SPR_BSPI, FB | 6, 4, thing_action(AI_PlasmaShot), 649, 0, 0 }, // 648
    { SPR_BSPI, FB | 7, 4, NO_ACTION, 650, 0, 0 }, // 649
    { SPR_BSPI, FB | 7, 1, thing_action(AI_ContinueFireSpider), 648, 0, 0 }, // 650
    { SPR_BSPI, 8, 3, NO_ACTION, 652, 0, 0 }, // 651
    { SPR_BSPI, 8, 3, thing_action(AI_PainSound), 635, 0, 0 }, // 652
    { SPR_BSPI, 9, 20, thing_action(AI_DeathSound), 654, 0, 0 }, // 653
    { SPR_BSPI, 10, 7, thing_action(AI_DropSolid), 655, 0, 0 }, // 654
    { SPR_BSPI, 11, 7, NO_ACTION, 656, 0, 0 }, // 655
    { SPR_BSPI, 12, 7, NO_ACTION, 657, 0, 0 }, // 656
    { SPR_BSPI, 13, 7, NO_ACTION, 658, 0, 0 }, // 657
    { SPR_BSPI, 14, 7, NO_ACTION, 659, 0, 0 }, // 658
    { SPR_BSPI, 15, -1, thing_action(AI_BossKilled), 0, 0, 0 }, // 659
    { SPR_BSPI, 15, 5, NO_ACTION, 661, 0, 0 }, // 660
    { SPR_BSPI, 14, 5, NO_ACTION, 662, 0, 0 }, // 661
    { SPR_BSPI, 13, 5, NO_ACTION, 663, 0, 0 }, // 662
    { SPR_BSPI, 12, 5, NO_ACTION, 664, 0, 0 }, // 663
    { SPR_BSPI, 11, 5, NO_ACTION, 665, 0, 0 }, // 664
    { SPR_BSPI, 10, 5, NO_ACTION, 666, 0, 0 }, // 665
    { SPR_BSPI, 9, 5, NO_ACTION, 635, 0, 0 }, // 666
    { SPR_APLS, FB | 0, 5, NO_ACTION, 668, 0, 0 }, // 667
    { SPR_APLS, FB | 1, 5, NO_ACTION, 667, 0, 0 }, // 668
    { SPR_APBX, FB | 0, 5, NO_ACTION, 670, 0, 0 }, // 669
    { SPR_APBX, FB | 1, 5, NO_ACTION, 671, 0, 0 }, // 670
    { SPR_APBX, FB | 2, 5, NO_ACTION, 672, 0, 0 }, // 671
    { SPR_APBX, FB | 3, 5, NO_ACTION, 673, 0, 0 }, // 672
    { SPR_APBX, FB | 4, 5, NO_ACTION, 0, 0, 0 }, // 673
    { SPR_CYBR, 0, 10, thing_action(AI_Watch), 675, 0, 0 }, // 674
    { SPR_CYBR, 1, 10, thing_action(AI_Watch), 674, 0, 0 }, // 675
    { SPR_CYBR, 0, 3, thing_action(AI_HoofStep), 677, 0, 0 }, // 676
    { SPR_CYBR, 0, 3, thing_action(AI_Hunt), 678, 0, 0 }, // 677
    { SPR_CYBR, 1, 3, thing_action(AI_Hunt), 679, 0, 0 }, // 678
    { SPR_CYBR, 1, 3, thing_action(AI_Hunt), 680, 0, 0 }, // 679
    { SPR_CYBR, 2, 3, thing_action(AI_Hunt), 681, 0, 0 }, // 680
    { SPR_CYBR, 2, 3, thing_action(AI_Hunt), 682, 0, 0 }, // 681
    { SPR_CYBR, 3, 3, thing_action(AI_MetalStep), 683, 0, 0 }, // 682
    { SPR_CYBR, 3, 3, thing_action(AI_Hunt), 676, 0, 0 }, // 683
    { SPR_CYBR, 4, 6, thing_action(AI_TurnToTarget), 685, 0, 0 }, // 684
    { SPR_CYBR, 5, 12, thing_action(AI_CyberRocket), 686, 0, 0 }, // 685
    { SPR_CYBR, 4, 12, thing_action(AI_TurnToTarget), 687, 0, 0 }, // 686
    { SPR_CYBR, 5, 12, thing_action(AI_CyberRocket), 688, 0, 0 }, // 687
    { SPR_CYBR, 4, 12, thing_action(AI_TurnToTarget), 689, 0, 0 }, // 688
    { SPR_CYBR, 5, 12, thing_action(AI_CyberRocket), 676, 0, 0 }, // 689
    { SPR_CYBR, 6, 10, thing_action(AI_PainSound), 676, 0, 0 }, // 690
    { SPR_CYBR, 7, 10, NO_ACTION, 692, 0, 0 }, // 691
    { SPR_CYBR, 8, 10, thing_action(AI_DeathSound), 693, 0, 0 }, // 692
    { SPR_CYBR, 9, 10, NO_ACTION, 694, 0, 0 }, // 693
    { SPR_CYBR, 10, 10, NO_ACTION, 695, 0, 0 }, // 694
    { SPR_CYBR, 11, 10, NO_ACTION, 696, 0, 0 }, // 695
    { SPR_CYBR, 12, 10, thing_action(AI_DropSolid), 697, 0, 0 }, // 696
    { SPR_CYBR, 13, 10, NO_ACTION, 698, 0, 0 }, // 697
    { SPR_CYBR, 14, 10, NO_ACTION, 699, 0, 0 }, // 698
    { SPR_CYBR, 15, 30, NO_ACTION, 700, 0, 0 }, // 699
    { SPR_CYBR, 15, -1, thing_action(AI_BossKilled), 0, 0, 0 }, // 700
    { SPR_PAIN, 0, 10, thing_action(AI_Watch), 701, 0, 0 }, // 701
    { SPR_PAIN, 0, 3, thing_action(AI_Hunt), 703, 0, 0 }, // 702
    { SPR_PAIN, 0, 3, thing_action(AI_Hunt), 704, 0, 0 }, // 703
    { SPR_PAIN, 1, 3, thing_action(AI_Hunt), 705, 0, 0 }, // 704
    { SPR_PAIN, 1, 3, thing_action(AI_Hunt), 706, 0, 0 }, // 705
    { SPR_PAIN, 2, 3, thing_action(AI_Hunt), 707, 0, 0 }, // 706
    { SPR_PAIN, 2, 3, thing_action(AI_Hunt), 702, 0, 0 }, // 707
    { SPR_PAIN, 3, 5, thing_action(AI_TurnToTarget), 709, 0, 0 }, // 708
    { SPR_PAIN, 4, 5, thing_action(AI_TurnToTarget), 710, 0, 0 }, // 709
    { SPR_PAIN, FB | 5, 5, thing_action(AI_TurnToTarget), 711, 0, 0 }, // 710
    { SPR_PAIN, FB | 5, 0, thing_action(AI_ElementalAttack), 702, 0, 0 }, // 711
    { SPR_PAIN, 6, 6, NO_ACTION, 713, 0, 0 }, // 712
    { SPR_PAIN, 6, 6, thing_action(AI_PainSound), 702, 0, 0 }, // 713
    { SPR_PAIN, FB | 7, 8, NO_ACTION, 715, 0, 0 }, // 714
    { SPR_PAIN, FB | 8, 8, thing_action(AI_DeathSound), 716, 0, 0 }, // 715
    { SPR_PAIN, FB | 9, 8, NO_ACTION, 717, 0, 0 }, // 716
    { SPR_PAIN, FB | 10, 8, NO_ACTION, 718, 0, 0 }, // 717
    { SPR_PAIN, FB | 11, 8, thing_action(AI_ElementalDeath), 719, 0, 0 }, // 718
    { SPR_PAIN, FB | 12, 8, NO_ACTION, 0, 0, 0 }, // 719
    { SPR_PAIN, 12, 8, NO_ACTION, 721, 0, 0 }, // 720
    { SPR_PAIN, 11, 8, NO_ACTION, 722, 0, 0 }, // 721
    { SPR_PAIN, 10, 8, NO_ACTION, 723, 0, 0 }, // 722
    { SPR_PAIN, 9, 8, NO_ACTION, 724, 0, 0 }, // 723
    { SPR_PAIN, 8, 8, NO_ACTION, 725, 0, 0 }, // 724
    { SPR_PAIN, 7, 8, NO_ACTION, 702, 0, 0 }, // 725
    { SPR_SSWV, 0, 10, thing_action(AI_Watch), 727, 0, 0 }, // 726
    { SPR_SSWV, 1, 10, thing_action(AI_Watch), 726, 0, 0 }, // 727
    { SPR_SSWV, 0, 3, thing_action(AI_Hunt), 729, 0, 0 }, // 728
    { SPR_SSWV, 0, 3, thing_action(AI_Hunt), 730, 0, 0 }, // 729
    { SPR_SSWV, 1, 3, thing_action(AI_Hunt), 731, 0, 0 }, // 730
    { SPR_SSWV, 1, 3, thing_action(AI_Hunt), 732, 0, 0 }, // 731
    { SPR_SSWV, 2, 3, thing_action(AI_Hunt), 733, 0, 0 }, // 732
    { SPR_SSWV, 2, 3, thing_action(AI_Hunt), 734, 0, 0 }, // 733
    { SPR_SSWV, 3, 3, thing_action(AI_Hunt), 735, 0, 0 }, // 734
    { SPR_SSWV, 3, 3, thing_action(AI_Hunt), 728, 0, 0 }, // 735
    { SPR_SSWV, 4, 10, thing_action(AI_TurnToTarget), 737, 0, 0 }, // 736
    { SPR_SSWV, 5, 10, thing_action(AI_TurnToTarget), 738, 0, 0 }, // 737
    { SPR_SSWV, FB | 6, 4, thing_action(AI_ChaingunShot), 739, 0, 0 }, // 738
    { SPR_SSWV, 5, 6, thing_action(AI_TurnToTarget), 740, 0, 0 }, // 739
    { SPR_SSWV, FB | 6, 4, thing_action(AI_ChaingunShot), 741, 0, 0 }, // 740
    { SPR_SSWV, 5, 1, thing_action(AI_ContinueFire), 737, 0, 0 }, // 741
    { SPR_SSWV, 7, 3, NO_ACTION, 743, 0, 0 }, // 742
    { SPR_SSWV, 7, 3, thing_action(AI_PainSound), 728, 0, 0 }, // 743
    { SPR_SSWV, 8, 5, NO_ACTION, 745, 0, 0 }, // 744
    { SPR_SSWV, 9, 5, thing_action(AI_DeathSound), 746, 0, 0 }, // 745
    { SPR_SSWV, 10, 5, thing_action(AI_DropSolid), 747, 0, 0 }, // 746
    { SPR_SSWV, 11, 5, NO_ACTION, 748, 0, 0 }, // 747
    { SPR_SSWV, 12, -1, NO_ACTION, 0, 0, 0 }, // 748
    { SPR_SSWV, 13, 5, NO_ACTION, 750, 0, 0 }, // 749
    { SPR_SSWV, 14, 5, thing_action(AI_GibSound), 751, 0, 0 }, // 750
    { SPR_SSWV, 15, 5, thing_action(AI_DropSolid), 752, 0, 0 }, // 751
    { SPR_SSWV, 16, 5, NO_ACTION, 753, 0, 0 }, // 752
    { SPR_SSWV, 17, 5, NO_ACTION, 754, 0, 0 }, // 753
    { SPR_SSWV, 18, 5, NO_ACTION, 755, 0, 0 }, // 754
    { SPR_SSWV, 19, 5, NO_ACTION, 756, 0, 0 }, // 755
    { SPR_SSWV, 20, 5, NO_ACTION, 757, 0, 0 }, // 756
    { SPR_SSWV, 21, -1, NO_ACTION, 0, 0, 0 }, // 757
    { SPR_SSWV, 12, 5, NO_ACTION, 759, 0, 0 }, // 758
    { SPR_SSWV, 11, 5, NO_ACTION, 760, 0, 0 }, // 759
    { SPR_SSWV, 10, 5, NO_ACTION, 761, 0, 0 }, // 760
    { SPR_SSWV, 9, 5, NO_ACTION, 762, 0, 0 }, // 761
    { SPR_SSWV, 8, 5, NO_ACTION, 728, 0, 0 }, // 762
    { SPR_KEEN, 0, -1, NO_ACTION, 763, 0, 0 }, // 763
    { SPR_KEEN, 0, 6, NO_ACTION, 765, 0, 0 }, // 764
    { SPR_KEEN, 1, 6, NO_ACTION, 766, 0, 0 }, // 765
    { SPR_KEEN, 2, 6, thing_action(AI_DeathSound), 767, 0, 0 }, // 766
    { SPR_KEEN, 3, 6, NO_ACTION, 768, 0, 0 }, // 767
    { SPR_KEEN, 4, 6, NO_ACTION, 769, 0, 0 }, // 768
    { SPR_KEEN, 5, 6, NO_ACTION, 770, 0, 0 }, // 769
    { SPR_KEEN, 6, 6, NO_ACTION, 771, 0, 0 }, // 770
    { SPR_KEEN, 7, 6, NO_ACTION, 772, 0, 0 }, // 771
    { SPR_KEEN, 8, 6, NO_ACTION, 773, 0, 0 }, // 772
    { SPR_KEEN, 9, 6, NO_ACTION, 774, 0, 0 }, // 773
    { SPR_KEEN, 10, 6, thing_action(AI_HangingFigureDeath), 775, 0, 0 }, // 774
    { SPR_KEEN, 11, -1, NO_ACTION, 0, 0, 0 }, // 775
    { SPR_KEEN, 12, 4, NO_ACTION, 777, 0, 0 }, // 776
    { SPR_KEEN, 12, 8, thing_action(AI_PainSound), 763, 0, 0 }, // 777
    { SPR_BBRN, 0, -1, NO_ACTION, 0, 0, 0 }, // 778
    { SPR_BBRN, 1, 36, thing_action(AI_BrainHurt), 778, 0, 0 }, // 779
    { SPR_BBRN, 0, 100, thing_action(AI_BrainDeathBlasts), 781, 0, 0 }, // 780
    { SPR_BBRN, 0, 10, NO_ACTION, 782, 0, 0 }, // 781
    { SPR_BBRN, 0, 10, NO_ACTION, 783, 0, 0 }, // 782
    { SPR_BBRN, 0, -1, thing_action(AI_BrainFinish), 0, 0, 0 }, // 783
    { SPR_SSWV, 0, 10, thing_action(AI_Watch), 784, 0, 0 }, // 784
    { SPR_SSWV, 0, 181, thing_action(AI_SpitterInit), 786, 0, 0 }, // 785
    { SPR_SSWV, 0, 150, thing_action(AI_SpitterShoot), 786, 0, 0 }, // 786
    { SPR_BOSF, FB | 0, 3, thing_action(AI_CubeSound), 788, 0, 0 }, // 787
    { SPR_BOSF, FB | 1, 3, thing_action(AI_CubeArrive), 789, 0, 0 }, // 788
    { SPR_BOSF, FB | 2, 3, thing_action(AI_CubeArrive), 790, 0, 0 }, // 789
    { SPR_BOSF, FB | 3, 3, thing_action(AI_CubeArrive), 787, 0, 0 }, // 790
    { SPR_FIRE, FB | 0, 4, thing_action(AI_FlameFollow), 792, 0, 0 }, // 791
    { SPR_FIRE, FB | 1, 4, thing_action(AI_FlameFollow), 793, 0, 0 }, // 792
    { SPR_FIRE, FB | 2, 4, thing_action(AI_FlameFollow), 794, 0, 0 }, // 793
    { SPR_FIRE, FB | 3, 4, thing_action(AI_FlameFollow), 795, 0, 0 }, // 794
    { SPR_FIRE, FB | 4, 4, thing_action(AI_FlameFollow), 796, 0, 0 }, // 795
    { SPR_FIRE, FB | 5, 4, thing_action(AI_FlameFollow), 797, 0, 0 }, // 796
    { SPR_FIRE, FB | 6, 4, thing_action(AI_FlameFollow), 798, 0, 0 }, // 797
    { SPR_FIRE, FB | 7, 4, thing_action(AI_FlameFollow), 0, 0, 0 }, // 798
    { SPR_MISL, FB | 1, 10, NO_ACTION, 800, 0, 0 }, // 799
    { SPR_MISL, FB | 2, 10, NO_ACTION, 801, 0, 0 }, // 800
    { SPR_MISL, FB | 3, 10, thing_action(AI_BrainBlast), 0, 0, 0 }, // 801
    { SPR_ARM1, 0, 6, NO_ACTION, 803, 0, 0 }, // 802
    { SPR_ARM1, FB | 1, 7, NO_ACTION, 802, 0, 0 }, // 803
    { SPR_ARM2, 0, 6, NO_ACTION, 805, 0, 0 }, // 804
    { SPR_ARM2, FB | 1, 6, NO_ACTION, 804, 0, 0 }, // 805
    { SPR_BAR1, 0, 6, NO_ACTION, 807, 0, 0 }, // 806
    { SPR_BAR1, 1, 6, NO_ACTION, 806, 0, 0 }, // 807
    { SPR_BEXP, FB | 0, 5, NO_ACTION, 809, 0, 0 }, // 808
    { SPR_BEXP, FB | 1, 5, thing_action(AI_DeathSound), 810, 0, 0 }, // 809
    { SPR_BEXP, FB | 2, 5, NO_ACTION, 811, 0, 0 }, // 810
    { SPR_BEXP, FB | 3, 10, thing_action(AI_ExplodeBlast), 812, 0, 0 }, // 811
    { SPR_BEXP, FB | 4, 10, NO_ACTION, 0, 0, 0 }, // 812
    { SPR_FCAN, FB | 0, 4, NO_ACTION, 814, 0, 0 }, // 813
    { SPR_FCAN, FB | 1, 4, NO_ACTION, 815, 0, 0 }, // 814
    { SPR_FCAN, FB | 2, 4, NO_ACTION, 813, 0, 0 }, // 815
    { SPR_BON1, 0, 6, NO_ACTION, 817, 0, 0 }, // 816
    { SPR_BON1, 1, 6, NO_ACTION, 818, 0, 0 }, // 817
    { SPR_BON1, 2, 6, NO_ACTION, 819, 0, 0 }, // 818
    { SPR_BON1, 3, 6, NO_ACTION, 820, 0, 0 }, // 819
    { SPR_BON1, 2, 6, NO_ACTION, 821, 0, 0 }, // 820
    { SPR_BON1, 1, 6, NO_ACTION, 816, 0, 0 }, // 821
    { SPR_BON2, 0, 6, NO_ACTION, 823, 0, 0 }, // 822
    { SPR_BON2, 1, 6, NO_ACTION, 824, 0, 0 }, // 823
    { SPR_BON2, 2, 6, NO_ACTION, 825, 0, 0 }, // 824
    { SPR_BON2, 3, 6, NO_ACTION, 826, 0, 0 }, // 825
    { SPR_BON2, 2, 6, NO_ACTION, 827, 0, 0 }, // 826
    { SPR_BON2, 1, 6, NO_ACTION, 822, 0, 0 }, // 827
    { SPR_BKEY, 0, 10, NO_ACTION, 829, 0, 0 }, // 828
    { SPR_BKEY, FB | 1, 10, NO_ACTION, 828, 0, 0 }, // 829
    { SPR_RKEY, 0, 10, NO_ACTION, 831, 0, 0 }, // 830
    { SPR_RKEY, FB | 1, 10, NO_ACTION, 830, 0, 0 }, // 831
    { SPR_YKEY, 0, 10, NO_ACTION, 833, 0, 0 }, // 832
    { SPR_YKEY, FB | 1, 10, NO_ACTION, 832, 0, 0 }, // 833
    { SPR_BSKU, 0, 10, NO_ACTION, 835, 0, 0 }, // 834
    { SPR_BSKU, FB | 1, 10, NO_ACTION, 834, 0, 0 }, // 835
    { SPR_RSKU, 0, 10, NO_ACTION, 837, 0, 0 }, // 836
    { SPR_RSKU, FB | 1, 10, NO_ACTION, 836, 0, 0 }, // 837
    { SPR_YSKU, 0, 10, NO_ACTION, 839, 0, 0 }, // 838
    { SPR_YSKU, FB | 1, 10, NO_ACTION, 838, 0, 0 }, // 839
    { SPR_STIM, 0, -1, NO_ACTION, 0, 0, 0 }, // 840
    { SPR_MEDI, 0, -1, NO_ACTION, 0, 0, 0 }, // 841
    { SPR_SOUL, FB | 0, 6, NO_ACTION, 843, 0, 0 }, // 842
    { SPR_SOUL, FB | 1, 6, NO_ACTION, 844, 0, 0 }, // 843
    { SPR_SOUL, FB | 2, 6, NO_ACTION, 845, 0, 0 }, // 844
    { SPR_SOUL, FB | 3, 6, NO_ACTION, 846, 0, 0 }, // 845
    { SPR_SOUL, FB | 2, 6, NO_ACTION, 847, 0, 0 }, // 846
    { SPR_SOUL, FB | 1, 6, NO_ACTION, 842, 0, 0 }, // 847
    { SPR_PINV, FB | 0, 6, NO_ACTION, 849, 0, 0 }, // 848
    { SPR_PINV, FB | 1, 6, NO_ACTION, 850, 0, 0 }, // 849
    { SPR_PINV, FB | 2, 6, NO_ACTION, 851, 0, 0 }, // 850
    { SPR_PINV, FB | 3, 6, NO_ACTION, 848, 0, 0 }, // 851
    { SPR_PSTR, FB | 0, -1, NO_ACTION, 0, 0, 0 }, // 852
    { SPR_PINS, FB | 0, 6, NO_ACTION, 854, 0, 0 }, // 853
    { SPR_PINS, FB | 1, 6, NO_ACTION, 855, 0, 0 }, // 854
    { SPR_PINS, FB | 2, 6, NO_ACTION, 856, 0, 0 }, // 855
    { SPR_PINS, FB | 3, 6, NO_ACTION, 853, 0, 0 }, // 856
    { SPR_MEGA, FB | 0, 6, NO_ACTION, 858, 0, 0 }, // 857
    { SPR_MEGA, FB | 1, 6, NO_ACTION, 859, 0, 0 }, // 858
    { SPR_MEGA, FB | 2, 6, NO_ACTION, 860, 0, 0 }, // 859
    { SPR_MEGA, FB | 3, 6, NO_ACTION, 857, 0, 0 }, // 860
    { SPR_SUIT, FB | 0, -1, NO_ACTION, 0, 0, 0 }, // 861
    { SPR_PMAP, FB | 0, 6, NO_ACTION, 863, 0, 0 }, // 862
    { SPR_PMAP, FB | 1, 6, NO_ACTION, 864, 0, 0 }, // 863
    { SPR_PMAP, FB | 2, 6, NO_ACTION, 865, 0, 0 }, // 864
    { SPR_PMAP, FB | 3, 6, NO_ACTION, 866, 0, 0 }, // 865
    { SPR_PMAP, FB | 2, 6, NO_ACTION, 867, 0, 0 }, // 866
    { SPR_PMAP, FB | 1, 6, NO_ACTION, 862, 0, 0 }, // 867
    { SPR_PVIS, FB | 0, 6, NO_ACTION, 869, 0, 0 }, // 868
    { SPR_PVIS, 1, 6, NO_ACTION, 868, 0, 0 }, // 869
    { SPR_CLIP, 0, -1, NO_ACTION, 0, 0, 0 }, // 870
    { SPR_AMMO, 0, -1, NO_ACTION, 0, 0, 0 }, // 871
    { SPR_ROCK, 0, -1, NO_ACTION, 0, 0, 0 }, // 872
    { SPR_BROK, 0, -1, NO_ACTION, 0, 0, 0 }, // 873
    { SPR_CELL, 0, -1, NO_ACTION, 0, 0, 0 }, // 874
    { SPR_CELP, 0, -1, NO_ACTION, 0, 0, 0 }, // 875
    { SPR_SHEL, 0, -1, NO_ACTION, 0, 0, 0 }, // 876
    { SPR_SBOX, 0, -1, NO_ACTION, 0, 0, 0 }, // 877
    { SPR_BPAK, 0, -1, NO_ACTION, 0, 0, 0 }, // 878
    { SPR_BFUG, 0, -1, NO_ACTION, 0, 0, 0 }, // 879
    { SPR_MGUN, 0, -1, NO_ACTION, 0, 0, 0 }, // 880
    { SPR_CSAW, 0, -1, NO_ACTION, 0, 0, 0 }, // 881
    { SPR_LAUN, 0, -1, NO_ACTION, 0, 0, 0 }, // 882
    { SPR_PLAS, 0, -1, NO_ACTION, 0, 0, 0 }, // 883
    { SPR_SHOT, 0, -1, NO_ACTION, 0, 0, 0 }, // 884
    { SPR_SGN2, 0, -1, NO_ACTION, 0, 0, 0 }, // 885
    { SPR_COLU, FB | 0, -1, NO_ACTION, 0, 0, 0 }, // 886
    { SPR_SMT2, 0, -1, NO_ACTION, 0, 0, 0 }, // 887
    { SPR_GOR1, 0, 10, NO_ACTION, 889, 0, 0 }, // 888
    { SPR_GOR1, 1, 15, NO_ACTION, 890, 0, 0 }, // 889
    { SPR_GOR1, 2, 8, NO_ACTION, 891, 0, 0 }, // 890
    { SPR_GOR1, 1, 6, NO_ACTION, 888, 0, 0 }, // 891
    { SPR_PLAY, 13, -1, NO_ACTION, 0, 0, 0 }, // 892
    { SPR_PLAY, 18, -1, NO_ACTION, 0, 0, 0 }, // 893
    { SPR_POL2, 0, -1, NO_ACTION, 0, 0, 0 }, // 894
    { SPR_POL5, 0, -1, NO_ACTION, 0, 0, 0 }, // 895
    { SPR_POL4, 0, -1, NO_ACTION, 0, 0, 0 }, // 896
    { SPR_POL3, FB | 0, 6, NO_ACTION, 898, 0, 0 }, // 897
    { SPR_POL3, FB | 1, 6, NO_ACTION, 897, 0, 0 }, // 898
    { SPR_POL1, 0, -1, NO_ACTION, 0, 0, 0 }, // 899
    { SPR_POL6, 0, 6, NO_ACTION, 901, 0, 0 }, // 900
    { SPR_POL6, 1, 8, NO_ACTION, 900, 0, 0 }, // 901
    { SPR_GOR2, 0, -1, NO_ACTION, 0, 0, 0 }, // 902
    { SPR_GOR3, 0, -1, NO_ACTION, 0, 0, 0 }, // 903
    { SPR_GOR4, 0, -1, NO_ACTION, 0, 0, 0 }, // 904
    { SPR_GOR5, 0, -1, NO_ACTION, 0, 0, 0 }, // 905
    { SPR_SMIT, 0, -1, NO_ACTION, 0, 0, 0 }, // 906
    { SPR_COL1, 0, -1, NO_ACTION, 0, 0, 0 }, // 907
    { SPR_COL2, 0, -1, NO_ACTION, 0, 0, 0 }, // 908
    { SPR_COL3, 0, -1, NO_ACTION, 0, 0, 0 }, // 909
    { SPR_COL4, 0, -1, NO_ACTION, 0, 0, 0 }, // 910
    { SPR_CAND, FB | 0, -1, NO_ACTION, 0, 0, 0 }, // 911
    { SPR_CBRA, FB | 0, -1, NO_ACTION, 0, 0, 0 }, // 912
    { SPR_COL6, 0, -1, NO_ACTION, 0, 0, 0 }, // 913
    { SPR_TRE1, 0, -1, NO_ACTION, 0, 0, 0 }, // 914
    { SPR_TRE2, 0, -1, NO_ACTION, 0, 0, 0 }, // 915
    { SPR_ELEC, 0, -1, NO_ACTION, 0, 0, 0 }, // 916
    { SPR_CEYE, FB | 0, 6, NO_ACTION, 918, 0, 0 }, // 917
    { SPR_CEYE, FB | 1, 6, NO_ACTION, 919, 0, 0 }, // 918
    { SPR_CEYE, FB | 2, 6, NO_ACTION, 920, 0, 0 }, // 919
    { SPR_CEYE, FB | 1, 6, NO_ACTION, 917, 0, 0 }, // 920
    { SPR_FSKU, FB | 0, 6, NO_ACTION, 922, 0, 0 }, // 921
    { SPR_FSKU, FB | 1, 6, NO_ACTION, 923, 0, 0 }, // 922
    { SPR_FSKU, FB | 2, 6, NO_ACTION, 921, 0, 0 }, // 923
    { SPR_COL5, 0, 14, NO_ACTION, 925, 0, 0 }, // 924
    { SPR_COL5, 1, 14, NO_ACTION, 924, 0, 0 }, // 925
    { SPR_TBLU, FB | 0, 4, NO_ACTION, 927, 0, 0 }, // 926
    { SPR_TBLU, FB | 1, 4, NO_ACTION, 928, 0, 0 }, // 927
    { SPR_TBLU, FB | 2, 4, NO_ACTION, 929, 0, 0 }, // 928
    { SPR_TBLU, FB | 3, 4, NO_ACTION, 926, 0, 0 }, // 929
    { SPR_TGRN, FB | 0, 4, NO_ACTION, 931, 0, 0 }, // 930
    { SPR_TGRN, FB | 1, 4, NO_ACTION, 932, 0, 0 }, // 931
    { SPR_TGRN, FB | 2, 4, NO_ACTION, 933, 0, 0 }, // 932
    { SPR_TGRN, FB | 3, 4, NO_ACTION, 930, 0, 0 }, // 933
    { SPR_TRED, FB | 0, 4, NO_ACTION, 935, 0, 0 }, // 934
    { SPR_TRED, FB | 1, 4, NO_ACTION, 936, 0, 0 }, // 935
    { SPR_TRED, FB | 2, 4, NO_ACTION, 937, 0, 0 }, // 936
    { SPR_TRED, FB | 3, 4, NO_ACTION, 934, 0, 0 }, // 937
    { SPR_SMBT, FB | 0, 4, NO_ACTION, 939, 0, 0 }, // 938
    { SPR_SMBT, FB | 1, 4, NO_ACTION, 940, 0, 0 }, // 939
    { SPR_SMBT, FB | 2, 4, NO_ACTION, 941, 0, 0 }, // 940
    { SPR_SMBT, FB | 3, 4, NO_ACTION, 938, 0, 0 }, // 941
    { SPR_SMGT, FB | 0, 4, NO_ACTION, 943, 0, 0 }, // 942
    { SPR_SMGT, FB | 1, 4, NO_ACTION, 944, 0, 0 }, // 943
    { SPR_SMGT, FB | 2, 4, NO_ACTION, 945, 0, 0 }, // 944
    { SPR_SMGT, FB | 3, 4, NO_ACTION, 942, 0, 0 }, // 945
    { SPR_SMRT, FB | 0, 4, NO_ACTION, 947, 0, 0 }, // 946
    { SPR_SMRT, FB | 1, 4, NO_ACTION, 948, 0, 0 }, // 947
    { SPR_SMRT, FB | 2, 4, NO_ACTION, 949, 0, 0 }, // 948
    { SPR_SMRT, FB | 3, 4, NO_ACTION, 946, 0, 0 }, // 949
    { SPR_HDB1, 0, -1, NO_ACTION, 0, 0, 0 }, // 950
    { SPR_HDB2, 0, -1, NO_ACTION, 0, 0, 0 }, // 951
    { SPR_HDB3, 0, -1, NO_ACTION, 0, 0, 0 }, // 952
    { SPR_HDB4, 0, -1, NO_ACTION, 0, 0, 0 }, // 953
    { SPR_HDB5, 0, -1, NO_ACTION, 0, 0, 0 }, // 954
    { SPR_HDB6, 0, -1, NO_ACTION, 0, 0, 0 }, // 955
    { SPR_POB1, 0, -1, NO_ACTION, 0, 0, 0 }, // 956
    { SPR_POB2, 0, -1, NO_ACTION, 0, 0, 0 }, // 957
    { SPR_BRS1, 0, -1, NO_ACTION, 0, 0, 0 }, // 958
    { SPR_TLMP, FB | 0, 4, NO_ACTION, 960, 0, 0 }, // 959
    { SPR_TLMP, FB | 1, 4, NO_ACTION, 961, 0, 0 }, // 960
    { SPR_TLMP, FB | 2, 4, NO_ACTION, 962, 0, 0 }, // 961
    { SPR_TLMP, FB | 3, 4, NO_ACTION, 959, 0, 0 }, // 962
    { SPR_TLP2, FB | 0, 4, NO_ACTION, 964, 0, 0 }, // 963
    { SPR_TLP2, FB | 1, 4, NO_ACTION, 965, 0, 0 }, // 964
    { SPR_TLP2, FB | 2, 4, NO_ACTION, 966, 0, 0 }, // 965
    { SPR_TLP2, FB | 3, 4, NO_ACTION, 963, 0, 0 }, // 966
};

}
