#pragma once

// Configuration variables: two fixed tables name the engine's tunable variables, and the
// start-up binds each listed name to the engine variable that holds it. No configuration
// file is read or written: variables keep their compiled defaults unless the host or the
// menus change them. Also the configuration and savegame directories.

#include <cstdint>

namespace vorla::doom::engine {

enum class ConfigKind : int32_t { Integer, IntegerHex, String, Float, Key };

struct ConfigVar {
    char const* name;
    void* location; // null until bound
    ConfigKind kind;
    int32_t bound;
};

inline constexpr int MAIN_CONFIG_COUNT = 76;
inline constexpr int EXTRA_CONFIG_COUNT = 124;
extern ConfigVar main_config_vars[MAIN_CONFIG_COUNT];
extern ConfigVar extra_config_vars[EXTRA_CONFIG_COUNT];

// Bound variables that are not control bindings (those are in m_controls.h).
extern int32_t mouse_sensitivity, sfx_volume, music_volume, show_messages, screenblocks, detaillevel, snd_channels;
extern int32_t davevir_savegame_limit, davevir_demo_limit, show_endoom;
extern int32_t use_joystick, joystick_index, joystick_x_axis, joystick_y_axis, joystick_strafe_axis,
    joystick_x_invert, joystick_y_invert, joystick_strafe_invert;
extern int32_t joystick_physical_buttons[10];
extern int32_t snd_musicdevice, snd_sfxdevice, snd_sbport, snd_sbirq, snd_sbdma, snd_mport, snd_maxslicetime_ms,
    snd_samplerate, snd_cachesize, use_libsamplerate;
extern char const* snd_musiccmd;
extern float libsamplerate_scale;
extern char const* chat_macros[10]; // chatmacro0 .. chatmacro9

// Named in the tables but never bound: the host moves the mouse itself, so only the control
// test's gauge reads the mouse values; the save-name editor reads the keyboard mapping.
extern int32_t use_mouse, mouse_threshold, davevir_keyboard_mapping;
extern float mouse_acceleration;

extern char const* config_dir;
extern char const* main_config_path;
extern char const* extra_config_path;
extern char const* savegame_dir;

void M_NameConfigFiles(char const* main_name, char const* extra_name);
void M_BindAllConfigVars();
void M_BindConfigVar(char const* name, void* location);
// The entry of that name (main table first); fatal when there is none.
ConfigVar* M_LookupConfigVar(char const* name);
void M_LoadDefaults();
// Null means ".".
void M_ChooseConfigDir(char const* directory);
void M_SavegameFolder(char const* iwad_name);

}
