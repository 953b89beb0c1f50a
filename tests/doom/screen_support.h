#pragma once

// Helpers for the tests of the intermission and the finale: a sound module that records the
// effects the screens start, and the engine started over a Freedoom IWAD (the graphics the
// shareware IWAD lacks).

#include "doom/engine/sound/i_sound.h"
#include "doom/engine/sound/s_sound.h"

#include "game_support.h"

#include <string>
#include <vector>

namespace vorla::test {

// Effect numbers started since the recorder was installed or cleared.
inline std::vector<int32_t> effects_played;

namespace recording_sound {

inline int32_t init(int32_t) { return 1; }
inline void nothing() { }
inline int32_t effect_lump(doom::engine::SoundEffect*) { return 0; }
inline void set_params(int32_t, int32_t, int32_t) { }
inline int32_t start(doom::engine::SoundEffect* effect, int32_t channel, int32_t, int32_t)
{
    effects_played.push_back(int32_t(effect - doom::engine::sound_effects));
    return channel;
}
inline void stop(int32_t) { }
inline int32_t busy(int32_t) { return 0; }
inline void cache(doom::engine::SoundEffect*, int32_t) { }

inline doom::engine::SoundModule const module
    = { nullptr, 0, init, nothing, effect_lump, nothing, set_params, start, stop, busy, cache };

}

// Puts the recording module in place of the engine's sound module while it lives.
class EffectRecorder {
public:
    EffectRecorder()
    {
        m_previous = doom::engine::sound_module;
        doom::engine::sound_module = &recording_sound::module;
        effects_played.clear();
    }
    ~EffectRecorder() { doom::engine::sound_module = m_previous; }
    EffectRecorder(EffectRecorder const&) = delete;
    EffectRecorder& operator=(EffectRecorder const&) = delete;

    // The effects started since the last call, then forgets them.
    std::vector<int32_t> take()
    {
        std::vector<int32_t> taken;
        taken.swap(effects_played);
        return taken;
    }

private:
    doom::engine::SoundModule const* m_previous;
};

// The IWAD this program started, or empty.
inline std::string& started_iwad()
{
    static std::string name;
    return name;
}

// Starts the engine over a Freedoom IWAD; an empty answer means it runs, else the reason to
// skip (the IWAD is absent, or this program already started another: one engine runs per
// process).
inline std::string start_freedoom_game(char const* name, doom::engine::GameVersion version)
{
    if (!started_iwad().empty())
        return started_iwad() == name ? "" : "another IWAD runs in this program";
    auto folder = freedoom_dir();
    if (!folder || !std::filesystem::is_regular_file(*folder / name))
        return "no Freedoom IWADs (scripts/fetch-freedoom.sh)";
    if (!start_engine(name, read_file(*folder / name), version))
        return "the IWAD did not load";
    started_iwad() = name;
    return "";
}

}
