/*
 * Records the players' tic commands into a zone buffer that can grow, and plays them back from a
 * cached lump; both sides use one header layout and one command encoding. Recording calls
 * G_PrepareDemoRecording, then G_WriteDemoHeader, then G_RecordDemoCommand once per player in game
 * each tic, and G_EndDemo writes the file. Playback is requested by name and started later as a
 * game action by G_StartDemoPlayback. G_ReadDemoCommand then feeds it until the bytes or the end
 * marker run out. Both sides end through G_EndDemo, which also reports timed demos, and
 * G_ReleaseDemo gives back the cached lump.
 */
#include "doom/engine/game/g_demo.h"

#include "doom/engine/game/d_loop.h"
#include "doom/engine/game/d_main.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/level/p_setup.h"
#include "doom/engine/system/i_clock.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <cstring>

namespace vorla::doom::engine {

bool demo_no_draw = false;
bool demo_long_turns = false;

namespace {

// The recording buffer's size in bytes when "-maxdemo" is not given.
constexpr int32_t DEFAULT_DEMO_BUFFER = 131072;
// Room for the header and a few commands whatever "-maxdemo" asks for.
constexpr int32_t MIN_DEMO_BUFFER = 64;
// Recording stops or grows the buffer when fewer bytes than this remain.
constexpr int32_t DEMO_SLACK = 16;

// Owned by the recording: allocated in G_PrepareDemoRecording, replaced when it grows and freed in
// G_EndDemo.
uint8_t* demo_buffer = nullptr;
uint8_t const* demo_read = nullptr; // playback position
uint8_t const* demo_read_end = nullptr;
uint8_t* demo_write = nullptr; // recording position
uint8_t* demo_write_end = nullptr;
// Set from the recording's name with ".lmp" added, and written by G_EndDemo.
char demo_file_name[256];
// The lump name given by G_RequestDemo, copied to playing_demo when the playback actually starts.
char pending_demo[9];
char playing_demo[9];
// The lump the demo playing back reads from, held until the playback ends; -1 when none.
int32_t demo_lump = -1;
// The clock tic at which playback began, used by G_EndDemo to time a timed demo.
int64_t demo_start_time = 0;

// Turns a header version byte into readable text for the mismatch message. Codes 104-109 index the
// table, and codes 0-4 share one label. Anything else is printed as hundreds and remainder: 110
// gives "1.10 (unknown)".
void version_description(int32_t version, char (&out)[16])
{
    static constexpr char const* known[] = { "v1.4", "v1.5", "v1.6/v1.666", "v1.7/v1.7a", "v1.8", "v1.9" };
    if (version >= 104 && version <= 109)
        M_CopyString(out, known[version - 104], sizeof out);
    else if (version >= 0 && version <= 4)
        M_CopyString(out, "v1.0/v1.1/v1.2", sizeof out);
    else
        M_Format(out, sizeof out, "%i.%i (unknown)", version / 100, version % 100);
}

// A demo too short for its header cannot start a game: it ends as a finished demo would.
void abandon_playback(char const* why)
{
    // Reports the failure, gives back the lump, then leaves the program (single demo) or moves on
    // to the next title step, just as a finished playback does.
    printf("Demo %s %s.\n", playing_demo, why);
    G_ReleaseDemo();
    if (single_demo)
        I_RequestQuit();
    else
        D_RequestTitleStep();
}

}

// Maps game_version to the version byte written to and expected in demo headers: V1_666 gives 106,
// V1_7 gives 107, V1_8 gives 108, and every later enum value (V1_9 up to Chex) gives 109. A value
// at or below zero is fatal.
uint8_t G_DemoVersionCode()
{
    switch (int32_t(game_version)) {
    case 1: return 106;
    case 2: return 107;
    case 3: return 108;
    default:
        if (int32_t(game_version) <= 0)
            I_FatalError("Vizu 1.2 does not have a version code!");
        return 109;
    }
}

// Sets up a recording but writes nothing yet. "-maxdemo" gives the size in KiB, so "-maxdemo 512"
// gives 524288 bytes. Zero, negative or non-numeric values fall back to MIN_DEMO_BUFFER.
void G_PrepareDemoRecording(char const* name)
{
    user_game = false;
    M_Format(demo_file_name, sizeof demo_file_name, "%s.lmp", name);
    int32_t size = DEFAULT_DEMO_BUFFER;
    if (int32_t i = M_FindArgWithValues("-maxdemo", 1))
        size = atoi(arg_values[i + 1]) * 1024;
    if (size < MIN_DEMO_BUFFER)
        size = MIN_DEMO_BUFFER;
    demo_buffer = static_cast<uint8_t*>(Z_Malloc(size, PU_STATIC, nullptr));
    demo_write = demo_buffer;
    demo_write_end = demo_buffer + size;
    demo_recording = true;
}

// Writes the 13 header bytes at the start of the buffer; MIN_DEMO_BUFFER ensures they fit.
// low_res_turn is set against the long-turn choice, so commands built while recording keep turn
// detail only when two turn bytes will store it.
void G_WriteDemoHeader()
{
    demo_long_turns = M_HasArg("-longtics") != 0;
    low_res_turn = !demo_long_turns;
    uint8_t* p = demo_write;
    *p++ = demo_long_turns ? DEMO_LONG_TURN_VERSION : G_DemoVersionCode();
    *p++ = uint8_t(game_skill);
    *p++ = uint8_t(game_episode);
    *p++ = uint8_t(game_map);
    *p++ = uint8_t(deathmatch_mode);
    *p++ = uint8_t(respawn_option);
    *p++ = uint8_t(fast_option);
    *p++ = uint8_t(no_monsters);
    *p++ = uint8_t(console_player);
    // One byte per player slot, which gives the four in-game flags of the header.
    for (bool in_game : player_in_game)
        *p++ = uint8_t(in_game);
    demo_write = p;
}

// Stores one player's command and then rewrites that command from the stored bytes. Play therefore
// sees exactly what playback will read back: in the one-byte form, a turn of 0x1234 is stored as
// 0x12 and comes back as 0x1200.
void G_RecordDemoCommand(TicCommand* command)
{
    // The demo-quit key ends the recording before this command is stored; demo_write still points
    // at this command's start.
    if (key_demo_quit >= 0 && key_demo_quit < 256 && game_keys[key_demo_quit])
        G_EndDemo();

    uint8_t* start = demo_write;
    uint8_t* p = start;
    *p++ = uint8_t(command->forward);
    *p++ = uint8_t(command->side);
    if (demo_long_turns) {
        *p++ = uint8_t(command->turn & 0xFF);
        *p++ = uint8_t((command->turn >> 8) & 0xFF);
    } else {
        *p++ = uint8_t(command->turn >> 8);
    }
    *p++ = command->buttons;

    // The command has already been written, and the slack of 16 bytes guarantees its 4 or 5 bytes
    // fitted. The check only decides what happens before the next one.
    if (demo_write_end - start < DEMO_SLACK) {
        // With davevir_demo_limit set, a full buffer ends the recording. G_EndDemo puts the end
        // marker at demo_write, which still points at this command's start.
        if (davevir_demo_limit) {
            G_EndDemo();
        } else {
            // Doubles the buffer (131072 becomes 262144 bytes) and copies everything up to p, this
            // command included. start is rebased because it pointed into the freed block.
            int64_t used = start - demo_buffer;
            int64_t size = (demo_write_end - demo_buffer) * 2;
            if (size > INT32_MAX)
                I_FatalError("Demo %s is too long to record", demo_file_name);
            auto* grown = static_cast<uint8_t*>(Z_Malloc(int32_t(size), PU_STATIC, nullptr));
            std::memcpy(grown, demo_buffer, size_t(p - demo_buffer));
            Z_Free(demo_buffer);
            demo_buffer = grown;
            demo_write_end = grown + size;
            start = grown + used;
        }
    }

    // Recorded play goes on with exactly what was stored.
    uint8_t const* q = start;
    command->forward = int8_t(*q++);
    command->side = int8_t(*q++);
    if (demo_long_turns) {
        command->turn = int16_t(q[0] | q[1] << 8);
        q += 2;
    } else {
        command->turn = int16_t(*q++ << 8);
    }
    command->buttons = *q++;
    // The same as q: demo_write moves past this command in whichever buffer now holds it.
    demo_write = start + (q - start);
}

// Needs 4 bytes per command, or 5 with long turns. When it ends the demo it returns without
// touching command, so that tic runs with the command the loop supplied.
void G_ReadDemoCommand(TicCommand* command)
{
    int64_t needed = demo_long_turns ? 5 : 4;
    // A demo cut short without its end marker ends where its bytes end.
    if (demo_read >= demo_read_end || *demo_read == DEMO_END_MARKER || demo_read_end - demo_read < needed) {
        G_EndDemo();
        return;
    }
    uint8_t const* p = demo_read;
    command->forward = int8_t(*p++);
    command->side = int8_t(*p++);
    if (demo_long_turns) {
        command->turn = int16_t(p[0] | p[1] << 8);
        p += 2;
    } else {
        command->turn = int16_t(*p++ << 8);
    }
    command->buttons = *p++;
    demo_read = p;
}

// Does nothing when no lump is held, so several end paths can call it in turn.
void G_ReleaseDemo()
{
    if (demo_lump < 0)
        return;
    W_ReleaseLumpNum(demo_lump);
    demo_lump = -1;
}

// A timed demo stops here with a fatal message giving the rate. For example, 700 game tics in 350
// real tics is reported as twice TICRATE frames per second. Returns true only when a playback was
// ended; a recording ends by writing its file and stopping with a fatal message.
bool G_EndDemo()
{
    if (timing_demo) {
        timing_demo = false;
        demo_playback = false;
        int64_t real_tics = I_TicCount() - demo_start_time;
        // Zero real tics would divide by zero, so the rate is reported as 0 instead.
        double fps = real_tics > 0 ? double(game_tic) * TICRATE / double(real_tics) : 0.0;
        I_FatalError("timed %lli gametics in %lli realtics (%f fps)", (long long)game_tic, (long long)real_tics, fps);
    }
    if (demo_playback) {
        G_ReleaseDemo();
        G_SinglePlayerDefaults();
        if (single_demo)
            I_RequestQuit();
        else
            D_RequestTitleStep();
        return true;
    }
    if (demo_recording) {
        *demo_write++ = DEMO_END_MARKER;
        M_WriteWholeFile(demo_file_name, demo_buffer, size_t(demo_write - demo_buffer));
        Z_Free(demo_buffer);
        demo_buffer = demo_write = demo_write_end = nullptr;
        demo_recording = false;
        I_FatalError("Demo %s recorded", demo_file_name);
    }
    return false;
}

// Runs as the PlayDemo game action. game_action is cleared first, so the action loop cannot start
// the same demo again even on an early return.
void G_StartDemoPlayback()
{
    game_action = GameAction::None;
    M_CopyString(playing_demo, pending_demo, sizeof playing_demo);
    // The new lump is looked up before the old one is released, and the new one is held in
    // demo_lump at once, so the abandon paths below give it back.
    int32_t lump = W_GetNumForName(playing_demo);
    G_ReleaseDemo();
    auto const* bytes = static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_STATIC));
    demo_lump = lump;
    int64_t length = W_LumpLength(lump);
    // Lumps shorter than the 13-byte header are refused before any header byte is read.
    if (length < DEMO_HEADER_SIZE) {
        abandon_playback("is too short");
        return;
    }
    demo_read_end = bytes + length;
    uint8_t const* p = bytes;

    int32_t version = *p++;
    // Version 111 selects two-byte turns and the game's own code selects one byte. Any other
    // version only prints the mismatch message, and reading goes on with the header.
    if (version == DEMO_LONG_TURN_VERSION) {
        demo_long_turns = true;
    } else if (version == G_DemoVersionCode()) {
        demo_long_turns = false;
    } else {
        char description[16];
        version_description(version, description);
        printf("Demo is from a different game version!\n(read %i, should be %i)\n\n"
               "*** You may need to upgrade your version of Doom to v1.9. ***\n"
               "    See: https://www.doomworld.com/classicdoom/info/patches.php\n"
               "    This appears to be %s.\n",
            version, int32_t(G_DemoVersionCode()), description);
    }

    int32_t skill = *p++;
    int32_t episode = *p++;
    int32_t map = *p++;
    int32_t deathmatch = *p++;
    bool respawn = *p++ != 0;
    bool fast = *p++ != 0;
    bool monsters_off = *p++ != 0;
    int32_t player = *p++;
    // The player byte indexes player_in_game, so values of MAX_PLAYERS or more are refused before
    // they are used.
    if (player >= MAX_PLAYERS) {
        abandon_playback("names a player beyond the fourth");
        return;
    }
    deathmatch_mode = deathmatch;
    respawn_option = respawn;
    fast_option = fast;
    no_monsters = monsters_off;
    console_player = player;
    for (bool& in_game : player_in_game)
        in_game = *p++ != 0;
    demo_read = p;
    // Its game would have nobody to view or to give the status bar and messages to.
    if (!player_in_game[console_player])
        I_FatalError("Demo %s: console player is not in the game", playing_demo);

    // A second player in game, or either argument, makes the playback run as a network demo.
    if (player_in_game[1] || M_HasArg("-solo-net") || M_HasArg("-netdemo")) {
        net_game = true;
        net_demo = true;
    }

    // Precaching is turned off only while G_BeginGame loads the level, then turned back on.
    precache_level = false;
    G_BeginGame(skill, episode, map);
    precache_level = true;
    // Set after G_BeginGame because G_BeginGame sets demo_playback false and user_game true; the
    // playback flags must win.
    demo_start_time = I_TicCount();
    user_game = false;
    demo_playback = true;
}

// Only queues the demo; G_StartDemoPlayback runs it on the next pass of the game actions. Names
// are cut to 8 characters.
void G_RequestDemo(char const* lump_name)
{
    M_CopyString(pending_demo, lump_name, sizeof pending_demo);
    game_action = GameAction::PlayDemo;
}

// Runs the demo one tic at a time, timed from its start, for G_EndDemo to report. "-nodraw" also
// skips drawing.
void G_RequestTimedDemo(char const* lump_name)
{
    demo_no_draw = M_HasArg("-nodraw") != 0;
    timing_demo = true;
    single_tics = true;
    G_RequestDemo(lump_name);
}

}
