#pragma once

// The front end the window runs until the shelf App exists: it keeps the library and the
// settings (saved when the window closes or goes away, as the App does), the held keys and
// the full-screen key, and shows a fixed picture. The App replaces it in run().

#include "app/front_end.h"
#include "app/library.h"
#include "app/settings.h"
#include "app/test_card.h"

namespace vorla::app {

class InterimFrontEnd final : public FrontEnd {
public:
    explicit InterimFrontEnd(Library library);

    void poll_pads() override { m_input.poll_pads(); }
    void update(float dt) override;
    void draw(Renderer&) override;
    void key(core::Key, bool pressed, bool repeat, bool alt) override;
    void pointer_down(uint64_t pointer, float x, float y) override;
    void pointer_up(uint64_t pointer, float x, float y) override { m_card.pointer_up(pointer, x, y); }
    void tap(float x, float y) override;
    void import_paths(std::vector<std::filesystem::path> const&) override;
    void import_items(std::vector<InboxItem>) override;
    void stop() override;
    void suspend() override;
    void set_display_scale(float scale) override { m_card.set_display_scale(scale); }
    void set_input_mode(InputMode mode) override;
    InputState* input_state() override { return &m_input; }
    bool fullscreen_setting() const override { return m_settings.fullscreen; }
    void save_settings() override;
    std::optional<bool> take_fullscreen_request() override { return std::exchange(m_fullscreen_request, std::nullopt); }

private:
    void report(std::vector<ImportResult> const&);

    TestCard m_card;
    Library m_library;
    Settings m_settings;
    InputState m_input;
    std::optional<bool> m_fullscreen_request;
};

}
