#pragma once

// The contract between the front end and every game core.

#include "core/errors.h"
#include "core/input.h"
#include "core/result.h"
#include "core/state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vorla::core {

enum class SystemKind : uint8_t { Nes = 0, GameBoy = 1, GameBoyColor = 2, MegaDrive = 3, Doom = 4 };

struct CoreInfo {
    double fps { 60.0 };
    uint32_t sample_rate { 48000 };
    SystemKind system_kind { SystemKind::Nes };
};

// A borrowed view of the core's last finished picture. Each pixel word holds the bytes
// R, G, B, A in memory order.
struct FrameView {
    uint32_t const* pixels { nullptr };
    uint64_t pixel_count { 0 };
    uint64_t width { 0 };
    uint64_t height { 0 };
    uint64_t stride { 0 };
    float aspect { 1.0f };

    // (height - 1) * stride + width <= pixel_count, checked without overflow; an empty
    // picture is never valid.
    bool is_valid() const
    {
        if (!pixels || width == 0 || height == 0 || width > pixel_count)
            return false;
        return height == 1 || stride <= (pixel_count - width) / (height - 1);
    }
};

enum class ResetKind : uint8_t { Soft, Hard };

using LoadResult = Result<std::unique_ptr<class Core>, LoadError>;

class Core {
public:
    virtual ~Core() = default;

    // Constant for the life of the core.
    virtual CoreInfo info() const = 0;
    // Emulates one video frame with `input` held throughout and appends its sound as
    // interleaved stereo pairs to `audio` (never clearing it).
    virtual void run_frame(CoreInput const& input, std::vector<float>& audio) = 0;
    // Valid until the next call that changes the core.
    virtual FrameView frame_view() const = 0;
    virtual void reset(ResetKind) = 0;
    // Appends the whole machine state, starting with the core's own section header; has no
    // effect on the emulation.
    virtual void save_state(std::vector<uint8_t>& out) const = 0;
    // Restores a state exactly as it was saved, or refuses it and leaves the machine exactly
    // as it was; never touches the picture.
    virtual StateStatus load_state(StateReader& reader) = 0;
    // The state the game was left in at the end of its last run, loaded as load_state does;
    // a core whose machine keeps the time of day also counts the time the game was away.
    virtual StateStatus load_resume_state(StateReader& reader) { return load_state(reader); }
    // The bytes to keep across runs, identical while the game does not change them.
    virtual std::optional<std::span<uint8_t const>> battery() const = 0;
    // Takes bytes of another length as far as the core's own layout allows; never fails.
    virtual void load_battery(std::span<uint8_t const> bytes) = 0;
    virtual bool supports_save_states() const = 0;
    // True exactly once after the running game asked to quit.
    virtual bool take_quit_request() = 0;
};

char const* system_name(SystemKind);

}
