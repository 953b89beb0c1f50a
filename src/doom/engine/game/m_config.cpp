/*
 * Holds the engine's configuration variables with their defaults, the two tables of names a
 * configuration file may contain, and the code that ties those names to variables and works out
 * where configuration and savegames live. M_BindAllConfigVars gives each name it knows the address
 * of its variable through M_LookupConfigVar, which searches the main table before the extra one.
 * M_NameConfigFiles and M_ChooseConfigDir must run before M_LoadDefaults, whose two paths are
 * composed from what they set unless -config or -extraconfig give a path outright.
 * M_SavegameFolder builds a folder path under the same directory.
 */
#include "doom/engine/game/m_config.h"

#include "doom/engine/game/m_controls.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/rt_string.h"

namespace vorla::doom::engine {

// Defaults in force until written through the bound locations; mouse_sensitivity 5 makes
// G_HandleEvent's mouse factor (5 + 5) / 10 = 1.
int32_t mouse_sensitivity = 5, sfx_volume = 8, music_volume = 8, show_messages = 1, screenblocks = 10, detaillevel = 0,
        snd_channels = 8;
// With davevir_savegame_limit nonzero, G_WriteSavedGame discards a savegame longer than
// SAVE_BUFFER_LIMIT and keeps the slot's earlier file.
int32_t davevir_savegame_limit = 1, davevir_demo_limit = 1, show_endoom = 1;
int32_t use_joystick = 0, joystick_index = -1, joystick_x_axis = 0, joystick_y_axis = 1, joystick_strafe_axis = -1,
        joystick_x_invert = 0, joystick_y_invert = 0, joystick_strafe_invert = 0;
// Each of the ten physical button entries starts as its own index.
int32_t joystick_physical_buttons[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
int32_t snd_musicdevice = 3, snd_sfxdevice = 3, snd_sbport = 0, snd_sbirq = 0, snd_sbdma = 0, snd_mport = 0,
        snd_maxslicetime_ms = 28, snd_samplerate = 44100, snd_cachesize = 67108864, use_libsamplerate = 0;
// String values are held as char const* variables: binding passes the pointer's own address, so a
// string row's location points at a pointer, not at a character buffer.
char const* snd_musiccmd = "";
int32_t use_mouse = 1, mouse_threshold = 10, davevir_keyboard_mapping = 1;
float mouse_acceleration = 2.0f;
float libsamplerate_scale = 0.65f;
// Ten defaults, bound in order to chatmacro0 to chatmacro9.
char const* chat_macros[10] = { "No", "I'm ready to kick butt!", "I'm OK.", "I'm not looking too good!", "Help!",
    "You suck!", "Next time, scumbag...", "Come here!", "I'll take care of it.", "Yes" };

// The paths start empty. config_dir is set by M_ChooseConfigDir and read by M_LoadDefaults and
// M_SavegameFolder, so it must be chosen before either runs.
char const* config_dir = "";
char const* main_config_path = "";
char const* extra_config_path = "";
char const* savegame_dir = "";

namespace {

// One-letter aliases of the ConfigKind values keep the rows below short.
constexpr auto I = ConfigKind::Integer;
constexpr auto H = ConfigKind::IntegerHex;
constexpr auto S = ConfigKind::String;
constexpr auto F = ConfigKind::Float;
constexpr auto K = ConfigKind::Key;

// Empty until M_NameConfigFiles, which keeps the caller's pointers rather than copies, so the
// names passed there must stay alive.
char const* main_config_name = "";
char const* extra_config_name = "";

// The composed paths live here, so computing them again never leaks.
char main_path_buffer[512];
// Each recomputation overwrites the buffer in place, so a path pointer taken earlier sees the new
// text.
char extra_path_buffer[512];
char savegame_buffer[512];

}

// Every row starts unbound; only names passed to M_BindConfigVar get a location and the bound
// flag. Names compare case-sensitively, so key_invleft and key_invLeft are two separate rows.
ConfigVar main_config_vars[MAIN_CONFIG_COUNT] = {
    { "mouse_sensitivity", nullptr, I, 0 }, { "sfx_volume", nullptr, I, 0 }, { "music_volume", nullptr, I, 0 },
    { "show_talk", nullptr, I, 0 }, { "voice_volume", nullptr, I, 0 }, { "show_messages", nullptr, I, 0 },
    { "key_right", nullptr, K, 0 }, { "key_left", nullptr, K, 0 }, { "key_up", nullptr, K, 0 },
    { "key_down", nullptr, K, 0 }, { "key_strafeleft", nullptr, K, 0 }, { "key_straferight", nullptr, K, 0 },
    { "key_useHealth", nullptr, K, 0 }, { "key_jump", nullptr, K, 0 }, { "key_flyup", nullptr, K, 0 },
    { "key_flydown", nullptr, K, 0 }, { "key_flycenter", nullptr, K, 0 }, { "key_lookup", nullptr, K, 0 },
    { "key_lookdown", nullptr, K, 0 }, { "key_lookcenter", nullptr, K, 0 }, { "key_invquery", nullptr, K, 0 },
    { "key_mission", nullptr, K, 0 }, { "key_invPop", nullptr, K, 0 }, { "key_invKey", nullptr, K, 0 },
    { "key_invHome", nullptr, K, 0 }, { "key_invEnd", nullptr, K, 0 }, { "key_invleft", nullptr, K, 0 },
    { "key_invright", nullptr, K, 0 }, { "key_invLeft", nullptr, K, 0 }, { "key_invRight", nullptr, K, 0 },
    { "key_useartifact", nullptr, K, 0 }, { "key_invUse", nullptr, K, 0 }, { "key_invDrop", nullptr, K, 0 },
    { "key_lookUp", nullptr, K, 0 }, { "key_lookDown", nullptr, K, 0 }, { "key_fire", nullptr, K, 0 },
    { "key_use", nullptr, K, 0 }, { "key_strafe", nullptr, K, 0 }, { "key_speed", nullptr, K, 0 },
    { "use_mouse", nullptr, I, 0 }, { "mouseb_fire", nullptr, I, 0 }, { "mouseb_strafe", nullptr, I, 0 },
    { "mouseb_forward", nullptr, I, 0 }, { "mouseb_jump", nullptr, I, 0 }, { "use_joystick", nullptr, I, 0 },
    { "joyb_fire", nullptr, I, 0 }, { "joyb_strafe", nullptr, I, 0 }, { "joyb_use", nullptr, I, 0 },
    { "joyb_speed", nullptr, I, 0 }, { "joyb_jump", nullptr, I, 0 }, { "screenblocks", nullptr, I, 0 },
    { "screensize", nullptr, I, 0 }, { "detaillevel", nullptr, I, 0 }, { "snd_channels", nullptr, I, 0 },
    { "snd_musicdevice", nullptr, I, 0 }, { "snd_sfxdevice", nullptr, I, 0 }, { "snd_sbport", nullptr, I, 0 },
    { "snd_sbirq", nullptr, I, 0 }, { "snd_sbdma", nullptr, I, 0 }, { "snd_mport", nullptr, I, 0 },
    { "usegamma", nullptr, I, 0 }, { "savedir", nullptr, S, 0 }, { "messageson", nullptr, I, 0 },
    { "back_flat", nullptr, S, 0 }, { "nickname", nullptr, S, 0 }, { "chatmacro0", nullptr, S, 0 },
    { "chatmacro1", nullptr, S, 0 }, { "chatmacro2", nullptr, S, 0 }, { "chatmacro3", nullptr, S, 0 },
    { "chatmacro4", nullptr, S, 0 }, { "chatmacro5", nullptr, S, 0 }, { "chatmacro6", nullptr, S, 0 },
    { "chatmacro7", nullptr, S, 0 }, { "chatmacro8", nullptr, S, 0 }, { "chatmacro9", nullptr, S, 0 },
    { "comport", nullptr, I, 0 },
};

// Same row form as the main table; more rows than EXTRA_CONFIG_COUNT would not compile.
ConfigVar extra_config_vars[EXTRA_CONFIG_COUNT] = {
    { "graphical_startup", nullptr, I, 0 }, { "autoadjust_video_settings", nullptr, I, 0 },
    { "fullscreen", nullptr, I, 0 }, { "aspect_ratio_correct", nullptr, I, 0 }, { "startup_delay", nullptr, I, 0 },
    { "screen_width", nullptr, I, 0 }, { "screen_height", nullptr, I, 0 }, { "screen_bpp", nullptr, I, 0 },
    { "grabmouse", nullptr, I, 0 }, { "novert", nullptr, I, 0 }, { "mouse_acceleration", nullptr, F, 0 },
    { "mouse_threshold", nullptr, I, 0 }, { "snd_samplerate", nullptr, I, 0 }, { "snd_cachesize", nullptr, I, 0 },
    { "snd_maxslicetime_ms", nullptr, I, 0 }, { "snd_musiccmd", nullptr, S, 0 }, { "opl_io_port", nullptr, H, 0 },
    { "show_endoom", nullptr, I, 0 }, { "png_screenshots", nullptr, I, 0 },
    { "davevir_savegame_limit", nullptr, I, 0 }, { "davevir_demo_limit", nullptr, I, 0 },
    { "davevir_keyboard_mapping", nullptr, I, 0 }, { "video_driver", nullptr, S, 0 },
    { "window_position", nullptr, S, 0 }, { "joystick_index", nullptr, I, 0 }, { "joystick_x_axis", nullptr, I, 0 },
    { "joystick_x_invert", nullptr, I, 0 }, { "joystick_y_axis", nullptr, I, 0 },
    { "joystick_y_invert", nullptr, I, 0 }, { "joystick_strafe_axis", nullptr, I, 0 },
    { "joystick_strafe_invert", nullptr, I, 0 }, { "joystick_physical_button0", nullptr, I, 0 },
    { "joystick_physical_button1", nullptr, I, 0 }, { "joystick_physical_button2", nullptr, I, 0 },
    { "joystick_physical_button3", nullptr, I, 0 }, { "joystick_physical_button4", nullptr, I, 0 },
    { "joystick_physical_button5", nullptr, I, 0 }, { "joystick_physical_button6", nullptr, I, 0 },
    { "joystick_physical_button7", nullptr, I, 0 }, { "joystick_physical_button8", nullptr, I, 0 },
    { "joystick_physical_button9", nullptr, I, 0 }, { "joyb_strafeleft", nullptr, I, 0 },
    { "joyb_straferight", nullptr, I, 0 }, { "joyb_menu_activate", nullptr, I, 0 },
    { "joyb_prevweapon", nullptr, I, 0 }, { "joyb_nextweapon", nullptr, I, 0 },
    { "mouseb_strafeleft", nullptr, I, 0 }, { "mouseb_straferight", nullptr, I, 0 }, { "mouseb_use", nullptr, I, 0 },
    { "mouseb_backward", nullptr, I, 0 }, { "mouseb_prevweapon", nullptr, I, 0 },
    { "mouseb_nextweapon", nullptr, I, 0 }, { "dclick_use", nullptr, I, 0 }, { "use_libsamplerate", nullptr, I, 0 },
    { "libsamplerate_scale", nullptr, F, 0 }, { "timidity_cfg_path", nullptr, S, 0 },
    { "gus_patch_path", nullptr, S, 0 }, { "gus_ram_kb", nullptr, I, 0 }, { "key_pause", nullptr, K, 0 },
    { "key_menu_activate", nullptr, K, 0 }, { "key_menu_up", nullptr, K, 0 }, { "key_menu_down", nullptr, K, 0 },
    { "key_menu_left", nullptr, K, 0 }, { "key_menu_right", nullptr, K, 0 }, { "key_menu_back", nullptr, K, 0 },
    { "key_menu_forward", nullptr, K, 0 }, { "key_menu_confirm", nullptr, K, 0 }, { "key_menu_abort", nullptr, K, 0 },
    { "key_menu_help", nullptr, K, 0 }, { "key_menu_save", nullptr, K, 0 }, { "key_menu_load", nullptr, K, 0 },
    { "key_menu_volume", nullptr, K, 0 }, { "key_menu_detail", nullptr, K, 0 }, { "key_menu_qsave", nullptr, K, 0 },
    { "key_menu_endgame", nullptr, K, 0 }, { "key_menu_messages", nullptr, K, 0 },
    { "key_menu_qload", nullptr, K, 0 }, { "key_menu_quit", nullptr, K, 0 }, { "key_menu_gamma", nullptr, K, 0 },
    { "key_spy", nullptr, K, 0 }, { "key_menu_incscreen", nullptr, K, 0 }, { "key_menu_decscreen", nullptr, K, 0 },
    { "key_menu_screenshot", nullptr, K, 0 }, { "key_map_toggle", nullptr, K, 0 }, { "key_map_north", nullptr, K, 0 },
    { "key_map_south", nullptr, K, 0 }, { "key_map_east", nullptr, K, 0 }, { "key_map_west", nullptr, K, 0 },
    { "key_map_zoomin", nullptr, K, 0 }, { "key_map_zoomout", nullptr, K, 0 }, { "key_map_maxzoom", nullptr, K, 0 },
    { "key_map_follow", nullptr, K, 0 }, { "key_map_grid", nullptr, K, 0 }, { "key_map_mark", nullptr, K, 0 },
    { "key_map_clearmark", nullptr, K, 0 }, { "key_weapon1", nullptr, K, 0 }, { "key_weapon2", nullptr, K, 0 },
    { "key_weapon3", nullptr, K, 0 }, { "key_weapon4", nullptr, K, 0 }, { "key_weapon5", nullptr, K, 0 },
    { "key_weapon6", nullptr, K, 0 }, { "key_weapon7", nullptr, K, 0 }, { "key_weapon8", nullptr, K, 0 },
    { "key_prevweapon", nullptr, K, 0 }, { "key_nextweapon", nullptr, K, 0 }, { "key_arti_all", nullptr, K, 0 },
    { "key_arti_health", nullptr, K, 0 }, { "key_arti_poisonbag", nullptr, K, 0 },
    { "key_arti_blastradius", nullptr, K, 0 }, { "key_arti_teleport", nullptr, K, 0 },
    { "key_arti_teleportother", nullptr, K, 0 }, { "key_arti_egg", nullptr, K, 0 },
    { "key_arti_invulnerability", nullptr, K, 0 }, { "key_message_refresh", nullptr, K, 0 },
    { "key_demo_quit", nullptr, K, 0 }, { "key_multi_msg", nullptr, K, 0 }, { "key_multi_msgplayer1", nullptr, K, 0 },
    { "key_multi_msgplayer2", nullptr, K, 0 }, { "key_multi_msgplayer3", nullptr, K, 0 },
    { "key_multi_msgplayer4", nullptr, K, 0 }, { "key_multi_msgplayer5", nullptr, K, 0 },
    { "key_multi_msgplayer6", nullptr, K, 0 }, { "key_multi_msgplayer7", nullptr, K, 0 },
    { "key_multi_msgplayer8", nullptr, K, 0 },
};

// A linear search by exact, case-sensitive name through the main table and then the extra one,
// returning the first match; a name in neither stops the program through I_FatalError, so a
// misspelt binding fails at startup instead of binding nothing.
ConfigVar* M_LookupConfigVar(char const* name)
{
    for (ConfigVar& var : main_config_vars) {
        if (strcmp(var.name, name) == 0)
            return &var;
    }
    for (ConfigVar& var : extra_config_vars) {
        if (strcmp(var.name, name) == 0)
            return &var;
    }
    I_FatalError("Unknown configuration variable: '%s'", name);
}

// Binding the same name again replaces the location, so the last binding wins; an unknown name is
// fatal inside M_LookupConfigVar.
void M_BindConfigVar(char const* name, void* location)
{
    ConfigVar* var = M_LookupConfigVar(name);
    var->location = location;
    var->bound = 1;
}

namespace {

// Binds name0 .. name{count-1} (pattern with one %i) to the elements of an array.
template<class T>
void bind_numbered(char const* pattern, int32_t first, T* values, int32_t count)
{
    // Example: pattern key_weapon%i with first 1 and count 8 binds key_weapon1 to values[0] up to
    // key_weapon8 to values[7]. The template lets it bind int32_t arrays and the char const* array
    // of chat macros alike.
    for (int32_t i = 0; i < count; ++i) {
        // The longest name formed here, joystick_physical_button9, has 25 characters, well inside
        // the 40.
        char name[40];
        M_Format(name, sizeof name, pattern, first + i);
        M_BindConfigVar(name, &values[i]);
    }
}

}

// Every name bound here must be a row of one of the two tables, or startup stops in
// M_LookupConfigVar.
void M_BindAllConfigVars()
{
    // Joystick.
    M_BindConfigVar("use_joystick", &use_joystick);
    M_BindConfigVar("joystick_index", &joystick_index);
    M_BindConfigVar("joystick_x_axis", &joystick_x_axis);
    M_BindConfigVar("joystick_y_axis", &joystick_y_axis);
    M_BindConfigVar("joystick_strafe_axis", &joystick_strafe_axis);
    M_BindConfigVar("joystick_x_invert", &joystick_x_invert);
    M_BindConfigVar("joystick_y_invert", &joystick_y_invert);
    M_BindConfigVar("joystick_strafe_invert", &joystick_strafe_invert);
    // joystick_physical_button0 to joystick_physical_button9 map to indices 0 to 9.
    bind_numbered("joystick_physical_button%i", 0, joystick_physical_buttons, 10);

    // Sound.
    M_BindConfigVar("snd_musicdevice", &snd_musicdevice);
    M_BindConfigVar("snd_sfxdevice", &snd_sfxdevice);
    M_BindConfigVar("snd_sbport", &snd_sbport);
    M_BindConfigVar("snd_sbirq", &snd_sbirq);
    M_BindConfigVar("snd_sbdma", &snd_sbdma);
    M_BindConfigVar("snd_mport", &snd_mport);
    M_BindConfigVar("snd_maxslicetime_ms", &snd_maxslicetime_ms);
    M_BindConfigVar("snd_musiccmd", &snd_musiccmd);
    M_BindConfigVar("snd_samplerate", &snd_samplerate);
    M_BindConfigVar("snd_cachesize", &snd_cachesize);
    M_BindConfigVar("use_libsamplerate", &use_libsamplerate);
    M_BindConfigVar("libsamplerate_scale", &libsamplerate_scale);

    // Movement keys, mouse and joystick buttons, other keys.
    M_BindConfigVar("key_right", &key_right);
    M_BindConfigVar("key_left", &key_left);
    M_BindConfigVar("key_up", &key_up);
    M_BindConfigVar("key_down", &key_down);
    M_BindConfigVar("key_strafeleft", &key_strafeleft);
    M_BindConfigVar("key_straferight", &key_straferight);
    M_BindConfigVar("key_fire", &key_fire);
    M_BindConfigVar("key_use", &key_use);
    M_BindConfigVar("key_strafe", &key_strafe);
    M_BindConfigVar("key_speed", &key_speed);
    M_BindConfigVar("mouseb_fire", &mouseb_fire);
    M_BindConfigVar("mouseb_strafe", &mouseb_strafe);
    M_BindConfigVar("mouseb_forward", &mouseb_forward);
    M_BindConfigVar("joyb_fire", &joyb_fire);
    M_BindConfigVar("joyb_strafe", &joyb_strafe);
    M_BindConfigVar("joyb_use", &joyb_use);
    M_BindConfigVar("joyb_speed", &joyb_speed);
    M_BindConfigVar("joyb_menu_activate", &joyb_menu_activate);
    M_BindConfigVar("joyb_strafeleft", &joyb_strafeleft);
    M_BindConfigVar("joyb_straferight", &joyb_straferight);
    M_BindConfigVar("mouseb_strafeleft", &mouseb_strafeleft);
    M_BindConfigVar("mouseb_straferight", &mouseb_straferight);
    M_BindConfigVar("mouseb_use", &mouseb_use);
    M_BindConfigVar("mouseb_backward", &mouseb_backward);
    M_BindConfigVar("dclick_use", &dclick_use);
    M_BindConfigVar("key_pause", &key_pause);
    M_BindConfigVar("key_message_refresh", &key_message_refresh);

    // Weapons.
    bind_numbered("key_weapon%i", 1, key_weapons, 8);
    // The key_weapon binding just above puts key_weapon1 at key_weapons[0]; G_MakeTicCommand sends
    // that index as the weapon number, so key_weapon1 asks for weapon 0.
    M_BindConfigVar("key_prevweapon", &key_prevweapon);
    M_BindConfigVar("key_nextweapon", &key_nextweapon);
    M_BindConfigVar("joyb_prevweapon", &joyb_prevweapon);
    M_BindConfigVar("joyb_nextweapon", &joyb_nextweapon);
    M_BindConfigVar("mouseb_prevweapon", &mouseb_prevweapon);
    M_BindConfigVar("mouseb_nextweapon", &mouseb_nextweapon);

    // Automap.
    M_BindConfigVar("key_map_north", &key_map_north);
    M_BindConfigVar("key_map_south", &key_map_south);
    M_BindConfigVar("key_map_east", &key_map_east);
    M_BindConfigVar("key_map_west", &key_map_west);
    M_BindConfigVar("key_map_zoomin", &key_map_zoomin);
    M_BindConfigVar("key_map_zoomout", &key_map_zoomout);
    M_BindConfigVar("key_map_toggle", &key_map_toggle);
    M_BindConfigVar("key_map_maxzoom", &key_map_maxzoom);
    M_BindConfigVar("key_map_follow", &key_map_follow);
    M_BindConfigVar("key_map_grid", &key_map_grid);
    M_BindConfigVar("key_map_mark", &key_map_mark);
    M_BindConfigVar("key_map_clearmark", &key_map_clearmark);

    // Menu.
    M_BindConfigVar("key_menu_activate", &key_menu_activate);
    M_BindConfigVar("key_menu_up", &key_menu_up);
    M_BindConfigVar("key_menu_down", &key_menu_down);
    M_BindConfigVar("key_menu_left", &key_menu_left);
    M_BindConfigVar("key_menu_right", &key_menu_right);
    M_BindConfigVar("key_menu_back", &key_menu_back);
    M_BindConfigVar("key_menu_forward", &key_menu_forward);
    M_BindConfigVar("key_menu_confirm", &key_menu_confirm);
    M_BindConfigVar("key_menu_abort", &key_menu_abort);
    M_BindConfigVar("key_menu_help", &key_menu_help);
    M_BindConfigVar("key_menu_save", &key_menu_save);
    M_BindConfigVar("key_menu_load", &key_menu_load);
    M_BindConfigVar("key_menu_volume", &key_menu_volume);
    M_BindConfigVar("key_menu_detail", &key_menu_detail);
    M_BindConfigVar("key_menu_qsave", &key_menu_qsave);
    M_BindConfigVar("key_menu_endgame", &key_menu_endgame);
    M_BindConfigVar("key_menu_messages", &key_menu_messages);
    M_BindConfigVar("key_menu_qload", &key_menu_qload);
    M_BindConfigVar("key_menu_quit", &key_menu_quit);
    M_BindConfigVar("key_menu_gamma", &key_menu_gamma);
    M_BindConfigVar("key_menu_incscreen", &key_menu_incscreen);
    M_BindConfigVar("key_menu_decscreen", &key_menu_decscreen);
    M_BindConfigVar("key_menu_screenshot", &key_menu_screenshot);
    M_BindConfigVar("key_demo_quit", &key_demo_quit);
    M_BindConfigVar("key_spy", &key_spy);

    // Chat keys for four players.
    M_BindConfigVar("key_multi_msg", &key_multi_msg);
    // key_multi_msgplayer1 to key_multi_msgplayer4 land on indices 0 to 3.
    bind_numbered("key_multi_msgplayer%i", 1, key_multi_msgplayer, 4);
    // Binding records only addresses, so these four defaults written after it still land in the
    // bound variables.
    key_multi_msgplayer[0] = 'g';
    key_multi_msgplayer[1] = 'i';
    key_multi_msgplayer[2] = 'b';
    key_multi_msgplayer[3] = 'r';

    // Game.
    M_BindConfigVar("mouse_sensitivity", &mouse_sensitivity);
    M_BindConfigVar("sfx_volume", &sfx_volume);
    M_BindConfigVar("music_volume", &music_volume);
    M_BindConfigVar("show_messages", &show_messages);
    M_BindConfigVar("screenblocks", &screenblocks);
    M_BindConfigVar("detaillevel", &detaillevel);
    M_BindConfigVar("snd_channels", &snd_channels);
    M_BindConfigVar("davevir_savegame_limit", &davevir_savegame_limit);
    M_BindConfigVar("davevir_demo_limit", &davevir_demo_limit);
    M_BindConfigVar("show_endoom", &show_endoom);
    // Here T is char const*, so each chatmacro row's location is the address of one pointer in
    // chat_macros.
    bind_numbered("chatmacro%i", 0, chat_macros, 10);
}

void M_NameConfigFiles(char const* main_name, char const* extra_name)
{
    main_config_name = main_name;
    extra_config_name = extra_name;
}

void M_ChooseConfigDir(char const* directory)
{
    // A null directory becomes ".", which is printed; an empty string is kept and printed nowhere,
    // and M_SavegameFolder then leaves savegame_dir empty.
    config_dir = directory ? directory : ".";
    if (config_dir[0])
        printf("Using %s for configuration and saves\n", config_dir);
}

void M_LoadDefaults()
{
    // M_FindArgWithValues gives the option's position, or 0 when it is absent, and the path is the
    // argument after it, used in place: -config my.cfg makes my.cfg the main path.
    if (int32_t option = M_FindArgWithValues("-config", 1)) {
        main_config_path = arg_values[option + 1];
        printf("\tdefault file: %s\n", main_config_path);
    } else {
        // The directory and name are joined with nothing between them: "cfg/" and "x.cfg" give
        // "cfg/x.cfg", while "cfg" and "x.cfg" give "cfgx.cfg".
        M_Format(main_path_buffer, sizeof main_path_buffer, "%s%s", config_dir, main_config_name);
        main_config_path = main_path_buffer;
    }
    // Printed whichever way the main path was chosen; the extra path is printed only when
    // -extraconfig gives it.
    printf("saving config in %s\n", main_config_path);
    if (int32_t option = M_FindArgWithValues("-extraconfig", 1)) {
        extra_config_path = arg_values[option + 1];
        printf("        extra configuration file: %s\n", extra_config_path);
    } else {
        M_Format(extra_path_buffer, sizeof extra_path_buffer, "%s%s", config_dir, extra_config_name);
        extra_config_path = extra_path_buffer;
    }
}

// The folder depends only on config_dir: "cfg" gives "cfg/.savegame/", which M_MakeFolder is asked
// to create. An empty config_dir leaves savegame_dir empty and creates nothing.
void M_SavegameFolder(char const*)
{
    if (!config_dir[0]) {
        savegame_dir = "";
        return;
    }
    M_Format(savegame_buffer, sizeof savegame_buffer, "%s/.savegame/", config_dir);
    savegame_dir = savegame_buffer;
    M_MakeFolder(savegame_dir);
    printf("Using %s for savegames\n", savegame_dir);
}

}
