/*
 * Checks the two configuration variable tables and the paths built from them. Names are unique
 * across both tables. Lookup by name is case-sensitive and stops the engine with an error on an
 * unknown name. Binding ties each name to its engine variable and default. The config and savegame
 * paths are chosen with no file present, and again from -config and -extraconfig arguments.
 */
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/system/m_argv.h"
#include "doom/host.h"

#include "engine_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorla::doom::engine {

using vorla::test::engine_error;

TEST(ConfigVars, TablesAndLookupOrder)
{
    // Names from both tables go into one set; a name appearing twice would leave the set smaller
    // than MAIN_CONFIG_COUNT + EXTRA_CONFIG_COUNT.
    std::set<std::string> names;
    for (auto const& var : main_config_vars)
        names.insert(var.name);
    for (auto const& var : extra_config_vars)
        names.insert(var.name);
    EXPECT_EQ(names.size(), size_t(MAIN_CONFIG_COUNT + EXTRA_CONFIG_COUNT)); // no name twice

    // key_up is the main table's entry at index 8. key_menu_up comes from the extra table, so its
    // address lies at or past extra_config_vars[0].
    EXPECT_EQ(M_LookupConfigVar("key_up"), &main_config_vars[8]);
    EXPECT_EQ(M_LookupConfigVar("key_menu_up")->kind, ConfigKind::Key);
    EXPECT_GE(M_LookupConfigVar("key_menu_up"), &extra_config_vars[0]);
    EXPECT_EQ(M_LookupConfigVar("opl_io_port")->kind, ConfigKind::IntegerHex);
    EXPECT_EQ(M_LookupConfigVar("libsamplerate_scale")->kind, ConfigKind::Float);
    EXPECT_EQ(M_LookupConfigVar("chatmacro9")->kind, ConfigKind::String);

    // The trap turns the engine's fatal error into the message engine_error returns; since lookup
    // is case-sensitive, KEY_UP is unknown.
    vorla::test::FatalTrap trap;
    EXPECT_EQ(engine_error([] { M_LookupConfigVar("KEY_UP"); }), "DOOM error: Unknown configuration variable: 'KEY_UP'");
    EXPECT_EQ(engine_error([] { M_BindConfigVar("key_teleport", nullptr); }),
        "DOOM error: Unknown configuration variable: 'key_teleport'");
}

TEST(ConfigVars, BindingTiesNamesToVariablesWithTheirDefaults)
{
    // All variables are bound first; each case then checks the location, the bound flag and the
    // default value.
    M_BindAllConfigVars();
    struct Case {
        char const* name;
        void* location;
        int32_t value;
    };
    // Numbered names map onto arrays differently: key_weapon3 binds key_weapons[2] and
    // key_multi_msgplayer4 binds key_multi_msgplayer[3], while joystick_physical_button7 binds
    // index 7.
    Case const cases[] = {
        { "key_up", &key_up, 173 },
        { "key_strafeleft", &key_strafeleft, 160 },
        { "key_fire", &key_fire, 163 },
        { "mouseb_forward", &mouseb_forward, 2 },
        { "joyb_speed", &joyb_speed, 2 },
        { "key_weapon3", &key_weapons[2], '3' },
        { "key_map_toggle", &key_map_toggle, 9 },
        { "key_menu_quit", &key_menu_quit, 196 },
        { "key_menu_gamma", &key_menu_gamma, 215 },
        { "key_multi_msgplayer4", &key_multi_msgplayer[3], 'r' },
        { "joystick_physical_button7", &joystick_physical_buttons[7], 7 },
        { "screenblocks", &screenblocks, 10 },
        { "snd_cachesize", &snd_cachesize, 67108864 },
        { "davevir_demo_limit", &davevir_demo_limit, 1 },
    };
    for (auto const& c : cases) {
        ConfigVar* var = M_LookupConfigVar(c.name);
        EXPECT_EQ(var->location, c.location) << c.name;
        EXPECT_EQ(var->bound, 1) << c.name;
        EXPECT_EQ(*static_cast<int32_t*>(var->location), c.value) << c.name;
    }
    EXPECT_STREQ(*static_cast<char const**>(M_LookupConfigVar("chatmacro1")->location), "I'm ready to kick butt!");
    EXPECT_FLOAT_EQ(*static_cast<float*>(M_LookupConfigVar("libsamplerate_scale")->location), 0.65f);
    // Names that belong to other games stay unbound.
    EXPECT_EQ(M_LookupConfigVar("key_jump")->bound, 0);
    EXPECT_EQ(M_LookupConfigVar("usegamma")->location, nullptr);
}

TEST(ConfigVars, PathsWithoutAnyFile)
{
    // Drains earlier log output so only this test's lines are compared.
    host_take_log();
    M_ChooseConfigDir(nullptr);
    M_NameConfigFiles("default.cfg", "morvanedoom.cfg");
    M_LoadDefaults();
    M_SavegameFolder("doom1.wad");
    // With directory '.', names are joined with no separator, so '.' and 'default.cfg' give
    // '.default.cfg', while the savegame folder becomes './.savegame/'.
    EXPECT_STREQ(main_config_path, ".default.cfg");
    EXPECT_STREQ(extra_config_path, ".morvanedoom.cfg");
    EXPECT_STREQ(savegame_dir, "./.savegame/");
    EXPECT_EQ(host_take_log(), "Using . for configuration and saves\nsaving config in .default.cfg\n"
                               "Using ./.savegame/ for savegames\n");
    // Loading and naming the defaults with no file present creates none.
    EXPECT_EQ(MF_Find(".default.cfg"), nullptr);

    // A command line is simulated through the argument globals, then cleared so later code sees no
    // arguments.
    char const* entries[] = { "doom", "-config", "my.cfg", "-extraconfig", "more.cfg" };
    arg_count = 5;
    arg_values = const_cast<char**>(entries);
    M_LoadDefaults();
    arg_count = 0;
    arg_values = nullptr;
    EXPECT_STREQ(main_config_path, "my.cfg");
    EXPECT_EQ(host_take_log(), "\tdefault file: my.cfg\nsaving config in my.cfg\n"
                               "        extra configuration file: more.cfg\n");
}

}
