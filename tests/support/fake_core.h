#pragma once

// A small deterministic core for tests: a pseudo-random machine whose picture, sound and
// battery follow from its state and input, so save/load and battery rules can be checked
// without a real console.

#include "core/core.h"

#include <array>
#include <string>

namespace vorla::test {

struct FakeCoreOptions {
    core::CoreInfo info { 60.0, 48000, core::SystemKind::Nes };
    uint32_t width { 16 };
    uint32_t height { 12 };
    bool has_battery { true };
    // The battery changes on frames where (frame % battery_period) == battery_period - 1;
    // 0 never changes it.
    uint32_t battery_period { 0 };
    uint32_t pairs_per_frame { 800 };
    bool supports_states { true };
};

class FakeCore final : public core::Core {
public:
    explicit FakeCore(FakeCoreOptions options = {});

    core::CoreInfo info() const override { return m_options.info; }
    void run_frame(core::CoreInput const& input, std::vector<float>& audio) override;
    core::FrameView frame_view() const override;
    void reset(core::ResetKind kind) override;
    void save_state(std::vector<uint8_t>& out) const override;
    core::StateStatus load_state(core::StateReader& reader) override;
    std::optional<std::span<uint8_t const>> battery() const override;
    void load_battery(std::span<uint8_t const> bytes) override;
    bool supports_save_states() const override { return m_options.supports_states; }
    bool take_quit_request() override;

    uint64_t frame() const { return m_frame; }
    void request_quit() { m_quit = true; }

private:
    FakeCoreOptions m_options;
    uint64_t m_frame { 0 };
    uint32_t m_seed { 1 };
    std::array<uint8_t, 64> m_ram {};
    std::array<uint8_t, 32> m_battery {};
    std::vector<uint32_t> m_picture;
    bool m_quit { false };
};

}
