#include "doom/doom_core.h"

#include "doom/engine/game/d_engine.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/sound/i_sound.h"
#include "doom/engine/system/i_clock.h"
#include "doom/engine/system/i_video.h"
#include "doom/engine/system/mf_blob.h"
#include "doom/engine/system/mf_file.h"
#include "doom/host.h"
#include "doom/wad_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace vorla::doom {

using namespace vorla::core;

namespace {

// The process's one engine: which IWAD it runs and whether it has started.
struct EngineHost {
    std::mutex lock;
    std::optional<std::string> running_name;
    bool started { false };
    // The WAD bytes the memory files refer to, and the argument list: both live as long as
    // the engine, which is the rest of the process.
    std::deque<std::vector<uint8_t>> wads;
    std::vector<std::string> arguments;
    std::vector<char*> argument_pointers;
};

EngineHost& engine_host()
{
    static EngineHost host;
    return host;
}

bool same_name_ignoring_case(std::string const& a, std::string const& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The engine reads a directory from files whose names end in "wad" (any case).
bool ends_in_wad(std::string const& name)
{
    return name.size() >= 3 && same_name_ignoring_case(name.substr(name.size() - 3), "wad");
}

enum EventType : int32_t { KeyDownEvent = 0, KeyUpEvent = 1, MouseEvent = 2, JoystickEvent = 3 };

constexpr int32_t no_code = -1;

// The zone the engine is given, in MiB. While Freedoom: Phase 2's largest map is set up, up to
// 5.3 MiB of the zone cannot be purged, so in 6 MiB the blocks earlier levels left behind can
// leave no hole for its arrays; three times that holds it after every history tried in play.
constexpr char zone_megabytes[] = "16";

// The engine code of each Key, in Key order; Space depends on the mode and is handled apart.
constexpr std::array<int32_t, key_count> key_codes = [] {
    std::array<int32_t, key_count> codes {};
    for (auto& code : codes)
        code = no_code;
    auto set = [&](Key key, int32_t code) { codes[size_t(key)] = code; };
    for (int i = 0; i < 26; ++i)
        codes[size_t(Key::A) + size_t(i)] = 'a' + i;
    for (int i = 0; i < 10; ++i)
        codes[size_t(Key::Num0) + size_t(i)] = '0' + i;
    set(Key::Up, engine::KEY_UP_ARROW);
    set(Key::Down, engine::KEY_DOWN_ARROW);
    set(Key::Left, engine::KEY_LEFT_ARROW);
    set(Key::Right, engine::KEY_RIGHT_ARROW);
    set(Key::Enter, engine::KEY_ENTER);
    set(Key::Escape, engine::KEY_ESCAPE);
    set(Key::Tab, engine::KEY_TAB);
    set(Key::Backspace, engine::KEY_BACKSPACE);
    set(Key::Delete, engine::KEY_BACKSPACE);
    set(Key::LShift, engine::KEY_SHIFT);
    set(Key::RShift, engine::KEY_SHIFT);
    set(Key::LCtrl, engine::KEY_CTRL);
    set(Key::RCtrl, engine::KEY_CTRL);
    set(Key::LAlt, engine::KEY_ALT);
    set(Key::RAlt, engine::KEY_ALT);
    for (int i = 0; i < 10; ++i)
        codes[size_t(Key::F1) + size_t(i)] = engine::KEY_F1 + i;
    set(Key::F11, engine::KEY_F11);
    set(Key::F12, engine::KEY_F12);
    set(Key::Minus, '-');
    set(Key::Equals, '=');
    set(Key::LBracket, '[');
    set(Key::RBracket, ']');
    set(Key::Semicolon, ';');
    set(Key::Quote, '\'');
    set(Key::Comma, ',');
    set(Key::Period, '.');
    set(Key::Slash, '/');
    set(Key::Backslash, '\\');
    set(Key::Pause, engine::KEY_PAUSE);
    return codes;
}();

void post(int32_t type, int32_t data1, int32_t data2 = 0, int32_t data3 = 0, int32_t data4 = 0)
{
    engine::D_EnginePostEvent(type, data1, data2, data3, data4);
}

void post_key(bool down, int32_t code)
{
    post(down ? KeyDownEvent : KeyUpEvent, code, code >= 32 && code <= 126 ? code : 0);
}

// Rounded half away from zero and saturated; not-a-number is 0.
int32_t whole_motion(float motion)
{
    if (std::isnan(motion))
        return 0;
    double rounded = std::round(double(motion));
    if (rounded >= double(INT32_MAX))
        return INT32_MAX;
    if (rounded <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(rounded);
}

constexpr int32_t menu_mode = int32_t(engine::InputMode::Menu);
constexpr int32_t playing_mode = int32_t(engine::InputMode::Playing);

// 48000 / 35 stereo frames per tic, counted exactly in 35ths of a frame: a floating sum of
// 1371.428... drifts below 48000 frames a second.
constexpr uint64_t sample_rate = 48000;
constexpr uint64_t tics_per_second = 35;

}

DoomCore::DoomCore(std::string wad_name) : m_wad_name(std::move(wad_name)) { m_audio_scratch.reserve(4096); }

LoadResult DoomCore::create(DoomGame game)
{
    if (game.iwad.size() <= 11 || std::memcmp(game.iwad.data(), "IWAD", 4) != 0)
        return fail(LoadError::not_recognized());

    EngineHost& host = engine_host();
    std::lock_guard guard(host.lock);
    // The engine would stop the whole program on a WAD it cannot use. Another IWAD than the
    // running one starts a fresh process, so it is checked here too: the refusal comes at once.
    bool same_as_running = host.running_name && same_name_ignoring_case(*host.running_name, game.wad_name);
    if (!same_as_running) {
        auto usable = check_iwad(game.iwad, game.wad_name);
        if (!usable)
            return fail(usable.error());
    }
    if (!host.running_name) {
        for (auto const& pwad : game.pwads) {
            if (!ends_in_wad(pwad.file_name))
                continue; // the engine takes any other file as one lump
            auto whole = check_wad_directory(pwad.bytes, pwad.file_name);
            if (!whole)
                return fail(whole.error());
        }
        host.wads.push_back(std::move(game.iwad));
        engine::MF_RegisterStatic(game.wad_name.c_str(), host.wads.back().data(), host.wads.back().size());
        for (auto& pwad : game.pwads) {
            host.wads.push_back(std::move(pwad.bytes));
            engine::MF_RegisterStatic(pwad.file_name.c_str(), host.wads.back().data(), host.wads.back().size());
        }
        host.running_name = game.wad_name;
        host.started = false;
    } else if (!same_as_running) {
        return fail(LoadError::unsupported(
            fmt::format("{} is already running; restart Vorla to switch to {}", *host.running_name, game.wad_name)));
    }
    return std::unique_ptr<Core>(new DoomCore(std::move(game.wad_name)));
}

CoreInfo DoomCore::info() const { return { 35.0, 48000, SystemKind::Doom }; }

void DoomCore::run_frame(CoreInput const& input, std::vector<float>& audio)
{
    {
        EngineHost& host = engine_host();
        std::lock_guard guard(host.lock);
        if (host.started && m_frames_run == 0) {
            // Another core drove the engine before: carry on from the engine's clock, so this
            // core's frames keep running one tic each.
            m_frames_run = uint64_t(std::max(engine::I_TicCount(), int64_t(0)));
        }
        if (!host.started) {
            host.started = true;
            host.arguments = { "doom", "-iwad", m_wad_name, "-mb", zone_megabytes };
            for (auto& argument : host.arguments)
                host.argument_pointers.push_back(argument.data());
            host.argument_pointers.push_back(nullptr);
            engine::D_EngineCreate(int32_t(host.arguments.size()), host.argument_pointers.data());
            engine::D_EngineHostBindings();
        }
    }

    auto mode = int32_t(engine::D_EngineInputMode());
    post_keys(input.keys, mode);
    float motion_x = input.mouse_dx;
    if (input.pads[0].raw.connected)
        motion_x += post_pad(input.pads[0].raw, mode);
    post_mouse(input, motion_x);
    m_prev_input = input;

    // Frame n sets the clock just inside tic n (1 ms past ceil(n x 1000 / 35)), so each frame
    // runs exactly one tic, for as long as the process runs: 64-bit counts do not wrap.
    ++m_frames_run;
    engine::I_RaiseClock((m_frames_run * 1000 + tics_per_second - 1) / tics_per_second + 1);

    engine::D_EngineFrame();
    mix_audio(audio);

    if (engine::MF_TakeDirty())
        engine::MF_PackBlob(m_blob);
}

void DoomCore::post_keys(KeySet const& keys, int32_t mode)
{
    if (keys == m_prev_input.keys)
        return;
    for (int index = 0; index < key_count; ++index) {
        auto key = Key(index);
        bool held = keys.has(key);
        if (held == m_prev_input.keys.has(key))
            continue;
        int32_t code = key == Key::Space ? (mode == playing_mode ? 'e' : ' ') : key_codes[size_t(index)];
        if (code != no_code)
            post_key(held, code);
    }
}

float DoomCore::post_pad(PadState const& pad, int32_t mode)
{
    uint32_t before = m_prev_input.pads[0].raw.pressed;
    auto edge = [&](uint32_t bit, int32_t code) {
        bool now = pad.pressed & bit;
        if (now != bool(before & bit))
            post_key(now, code);
    };
    edge(pad::Start, engine::KEY_ESCAPE);
    edge(pad::Select, engine::KEY_TAB);

    if (mode == menu_mode) {
        edge(pad::A, engine::KEY_ENTER);
        edge(pad::B, engine::KEY_ESCAPE);
        bool const held[4] = {
            (pad.pressed & pad::Up) || pad.left_y < -0.6f,
            (pad.pressed & pad::Down) || pad.left_y > 0.6f,
            (pad.pressed & pad::Left) || pad.left_x < -0.6f,
            (pad.pressed & pad::Right) || pad.left_x > 0.6f,
        };
        int32_t const codes[4] = { engine::KEY_UP_ARROW, engine::KEY_DOWN_ARROW, engine::KEY_LEFT_ARROW,
            engine::KEY_RIGHT_ARROW };
        for (int i = 0; i < 4; ++i) {
            uint8_t& counter = m_menu_repeat[size_t(i)];
            if (!held[i]) {
                counter = 0;
                continue;
            }
            // A press fires at once, then after 14 frames, then every 4 frames.
            if (counter == 0 || (counter > 13 && counter % 4 == 2)) {
                post_key(true, codes[i]);
                post_key(false, codes[i]);
            }
            counter = counter < 250 ? uint8_t(counter + 1) : uint8_t(250);
        }
        post(JoystickEvent, 0);
        return 0.0f;
    }

    m_menu_repeat = {};
    int32_t buttons = 0;
    if ((pad.pressed & (pad::X | pad::RT)) || pad.rt > 0.4f)
        buttons |= 1;
    if (pad.pressed & (pad::A | pad::Y))
        buttons |= 2;
    if (pad.pressed & pad::LB)
        buttons |= 4;
    if (pad.pressed & pad::RB)
        buttons |= 8;
    auto axis = [](bool negative_button, bool positive_button, float stick) -> int32_t {
        if (negative_button || positive_button)
            return positive_button ? 1 : -1;
        return stick < -0.35f ? -1 : (stick > 0.35f ? 1 : 0);
    };
    int32_t forward = axis(pad.pressed & pad::Up, pad.pressed & pad::Down, pad.left_y);
    int32_t strafe = axis(pad.pressed & pad::Left, pad.pressed & pad::Right, pad.left_x);
    post(JoystickEvent, buttons, 0, forward, strafe);
    if (std::abs(pad.right_x) >= 0.12f)
        return pad.right_x * std::abs(pad.right_x) * 28.0f;
    return 0.0f;
}

void DoomCore::post_mouse(CoreInput const& input, float motion_x)
{
    int32_t buttons = input.mouse_buttons;
    if (input.wheel < 0)
        buttons |= 8;
    if (input.wheel > 0)
        buttons |= 16;
    if (motion_x != 0.0f || input.wheel != 0 || buttons != m_prev_input.mouse_buttons)
        post(MouseEvent, buttons, whole_motion(motion_x));
}

void DoomCore::mix_audio(std::vector<float>& audio)
{
    m_audio_owed += sample_rate;
    uint64_t frames = m_audio_owed / tics_per_second;
    m_audio_owed -= frames * tics_per_second;
    m_audio_scratch.assign(frames * 2, 0.0f);
    engine::I_SndMix(m_audio_scratch.data(), frames);
    audio.insert(audio.end(), m_audio_scratch.begin(), m_audio_scratch.end());
}

FrameView DoomCore::frame_view() const
{
    return { engine::frame_rgba, engine::SCREEN_PIXELS, engine::SCREEN_WIDTH, engine::SCREEN_HEIGHT,
        engine::SCREEN_WIDTH, 4.0f / 3.0f };
}

void DoomCore::reset(ResetKind)
{
    post_key(true, engine::KEY_ESCAPE);
    post_key(false, engine::KEY_ESCAPE);
}

void DoomCore::save_state(std::vector<uint8_t>& out) const { StateWriter(out).write_header("DOOM", 0); }

StateStatus DoomCore::load_state(StateReader&) { return StateError::mismatch(); }

std::optional<std::span<uint8_t const>> DoomCore::battery() const
{
    if (m_blob.empty())
        return std::nullopt;
    return std::span<uint8_t const>(m_blob);
}

void DoomCore::load_battery(std::span<uint8_t const> bytes)
{
    if (engine::MF_UnpackBlob(bytes))
        m_blob.assign(bytes.begin(), bytes.end());
}

bool DoomCore::take_quit_request() { return host_take_quit_request(); }

}
