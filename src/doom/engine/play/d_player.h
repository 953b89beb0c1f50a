#pragma once

// The player record: the body in the world, the command of this tic, health, armour, powers,
// keys, weapons and ammunition, view height and the two weapon sprites.

#include "doom/engine/game/d_ticcmd.h"
#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

struct MapObject;
struct ThingState;

enum class PlayerState : int32_t { Live, Dead, Reborn };

enum PowerType : int32_t { PW_INVULNERABILITY, PW_STRENGTH, PW_INVISIBILITY, PW_IRON_FEET, PW_ALL_MAP, PW_INFRARED, NUM_POWERS };
enum CardType : int32_t { CARD_BLUE, CARD_YELLOW, CARD_RED, CARD_BLUE_SKULL, CARD_YELLOW_SKULL, CARD_RED_SKULL, NUM_CARDS };
enum WeaponType : int32_t {
    WP_FIST,
    WP_PISTOL,
    WP_SHOTGUN,
    WP_CHAINGUN,
    WP_MISSILE,
    WP_PLASMA,
    WP_BFG,
    WP_CHAINSAW,
    WP_SUPER_SHOTGUN,
    NUM_WEAPONS,
    WEAPON_NONE = 10,
};
enum AmmoType : int32_t { AM_CLIP, AM_SHELL, AM_CELL, AM_MISSILE, NUM_AMMO, AM_NONE = 5 };

enum PlayerCheat : int32_t { CF_NO_CLIP = 1, CF_GOD_MODE = 2, CF_NO_MOMENTUM = 4 };

// 0 the weapon, 1 its flash.
struct WeaponSprite {
    ThingState* state; // null: inactive
    int32_t tics;      // -1 = for ever
    Fixed x;
    Fixed y;
};

struct Player {
    MapObject* thing;
    PlayerState player_state;
    TicCommand cmd;
    Fixed view_z;
    Fixed eye_height;
    Fixed eye_height_delta;
    Fixed bob;
    int32_t health;
    int32_t armor_points;
    int32_t armor_type; // 0 none, 1 green, 2 blue
    int32_t powers[NUM_POWERS];
    int32_t cards[NUM_CARDS];
    int32_t backpack;
    int32_t frags[4];
    int32_t ready_weapon;
    int32_t pending_weapon; // WEAPON_NONE when none
    int32_t weapon_owned[NUM_WEAPONS];
    int32_t ammo[NUM_AMMO];
    int32_t max_ammo[NUM_AMMO];
    int32_t attack_down;
    int32_t use_down;
    int32_t cheats;
    int32_t refire;
    int32_t kill_count;
    int32_t item_count;
    int32_t secret_count;
    char const* message;
    int32_t damage_count;
    int32_t bonus_count;
    MapObject* attacker;
    int32_t extra_light;
    int32_t fixed_colormap;
    int32_t colormap;
    WeaponSprite weapon_sprites[2];
    int32_t did_secret;
};

}
