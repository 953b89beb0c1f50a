/*
 * Tests three things: how titles are normalised, which control profile each system and title gets,
 * and what the shared profile tables hold. It also tests the cover colour pair picked from a hash
 * of the lower-cased name. control_profile hands back references into constant tables, so two
 * titles that resolve to the same profile yield the same object.
 */
#include "app/control_profile.h"

#include <gtest/gtest.h>

using namespace vorla::app;
using vorla::core::Button;
using vorla::core::Key;
using vorla::core::SystemKind;

TEST(ControlProfile, NormalisesTitles)
{
    // Letters are lower-cased. Punctuation such as &, ', -, . and ! turns into word breaks, runs
    // of breaks collapse to one space, and the ends are trimmed. A tab is dropped outright,
    // joining "Tab" and "here". The multi-byte UTF-8 cases fold to the ASCII letters their
    // expected strings give, and an empty title stays empty.
    std::pair<char const*, char const*> const cases[] {
        { "Sonic & Knuckles", "sonic knuckles" },
        { "  Street Fighter II' - Special Champion Edition ", "street fighter ii special champion edition" },
        { "Pok\xC3\xA9mon - Red Version", "pokemon red version" },
        { "\xC3\x89T\xC3\xA8 \xC3\xAA\xC3\xA0", "ete e" },
        { "Punch-Out!!", "punch out" },
        { "Dr. Mario", "dr mario" },
        { "Tab\there", "tabhere" },
        { "", "" },
    };
    for (auto [title, normalised] : cases)
        EXPECT_EQ(normalise_title(title), normalised) << title;
}

TEST(ControlProfile, ChoosesByTitlePrefix)
{
    struct Case {
        SystemKind system;
        char const* title;
        char const* profile;
    };
    // A more specific entry wins over a shorter one: "Super Mario Bros. 2" gets "Mario 2", while
    // "Super Mario Bros. 3" falls back to "Mario". Unmatched and empty titles get the system's
    // default profile. Lookups are per system, so a Mario title on Mega Drive gets the Mega Drive
    // default. Game Boy Color shares the Game Boy profiles, and DOOM always gets "DOOM".
    Case const cases[] {
        { SystemKind::Nes, "Super Mario Bros. 2", "Mario 2" },
        { SystemKind::Nes, "Super Mario Bros. 3", "Mario" },
        { SystemKind::Nes, "Dr. Mario", "Tetris" },
        { SystemKind::Nes, "Punch-Out!!", "Punch-Out!!" },
        { SystemKind::Nes, "Mike Tyson's Punch-Out!!", "Punch-Out!!" },
        { SystemKind::Nes, "Metroid", "Metroid" },
        { SystemKind::Nes, "Zelda II - The Adventure of Link", "Zelda II" },
        { SystemKind::Nes, "Sonic the Hedgehog", "NES" },
        { SystemKind::Nes, "", "NES" },
        { SystemKind::MegaDrive, "Sonic & Knuckles", "Sonic" },
        { SystemKind::MegaDrive, "Street Fighter II' - Special Champion Edition", "Six-button fighter" },
        { SystemKind::MegaDrive, "Disney's Aladdin", "Aladdin" },
        { SystemKind::MegaDrive, "Super Mario Bros.", "Mega Drive" },
        { SystemKind::GameBoyColor, "Tetris DX", "Tetris" },
        { SystemKind::GameBoyColor, "Pok\xC3\xA9mon - Gold Version", "RPG" },
        { SystemKind::GameBoy, "Super Mario Bros. Deluxe", "Mario" },
        { SystemKind::GameBoy, "Metroid II - Return of Samus", "Metroid" },
        { SystemKind::GameBoy, "Unknown", "Game Boy" },
        { SystemKind::GameBoyColor, "", "Game Boy" },
        { SystemKind::Doom, "Super Mario Bros.", "DOOM" },
        { SystemKind::Doom, "", "DOOM" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(control_profile(c.system, c.title).name, c.profile) << c.title;
    // Profiles are shared constants, never copies.
    EXPECT_EQ(&control_profile(SystemKind::Nes, "Contra"), &control_profile(SystemKind::Nes, "Super C"));
}

TEST(ControlProfile, ProfileTablesHoldTheirBindings)
{
    // These checks read fixed positions, so reordering a profile's bindings breaks them even when
    // the set of bindings stays the same.
    auto const& nes = control_profile(SystemKind::Nes, "");
    ASSERT_EQ(nes.key_bindings.size(), 8u);
    EXPECT_EQ(nes.key_bindings[2].key, uint8_t(Key::Space));
    EXPECT_EQ(nes.key_bindings[2].bit, uint8_t(Button::A));
    ASSERT_EQ(nes.pad_bindings.size(), 5u);
    EXPECT_EQ(nes.pad_bindings[1].pad_mask, vorla::core::pad::X);
    EXPECT_EQ(nes.pad_bindings[1].bit, uint32_t(Button::B));
    ASSERT_EQ(nes.extra_buttons.size(), 2u);
    EXPECT_EQ(nes.extra_buttons[0].label, "Select");

    // The six-button fighter binds six pad inputs (the sixth, RT, is C) and shows six buttons, the
    // last labelled HK; its first move presses three buttons ending in Z.
    auto const& fighter = control_profile(SystemKind::MegaDrive, "Super Street Fighter II");
    ASSERT_EQ(fighter.moves.size(), 2u);
    EXPECT_EQ(fighter.moves[0].bits.size(), 3u);
    EXPECT_EQ(fighter.moves[0].bits[2], uint8_t(Button::Z));
    EXPECT_EQ(fighter.moves[1].bits[0], uint8_t(Button::A));
    EXPECT_EQ(fighter.pad_bindings[5].pad_mask, vorla::core::pad::RT);
    EXPECT_EQ(fighter.pad_bindings[5].bit, uint32_t(Button::C));
    ASSERT_EQ(fighter.buttons.size(), 6u);
    EXPECT_EQ(fighter.buttons[5].label, "HK");

    // Sonic 2 matches the Sonic profile. Its spin dash hint holds Down then B, and the Sonic
    // profile binds 12 keys where NES binds 8.
    auto const& sonic = control_profile(SystemKind::MegaDrive, "Sonic the Hedgehog 2");
    ASSERT_EQ(sonic.moves.size(), 4u);
    EXPECT_EQ(sonic.moves[2].label, "Spin dash (Sonic 2 on)");
    EXPECT_EQ(std::vector(sonic.moves[2].bits.begin(), sonic.moves[2].bits.end()), (std::vector<uint8_t> { uint8_t(Button::Down), uint8_t(Button::B) }));
    EXPECT_EQ(sonic.buttons[0].size, 2);
    EXPECT_EQ(sonic.key_bindings.size(), 12u);

    // DOOM has no bindings or buttons, only move hints; the fifth hint is text with separate pad
    // and keyboard strings.
    auto const& doom = control_profile(SystemKind::Doom, "DOOM");
    EXPECT_TRUE(doom.pad_bindings.empty() && doom.key_bindings.empty() && doom.buttons.empty() && doom.extra_buttons.empty());
    ASSERT_EQ(doom.moves.size(), 6u);
    EXPECT_EQ(doom.moves[4].kind, MoveHint::Kind::Text);
    EXPECT_EQ(doom.moves[4].pad_text, "LB  RB");
    EXPECT_EQ(doom.moves[4].key_text, "Q  R  wheel");
}

TEST(CoverColours, HashesTheLowerCasedName)
{
    // The empty name and "abc" land on the same pair. "DOOM" and "doom" match each other, so case
    // is folded before hashing.
    CoverColours const pair1 { { 31, 59, 115 }, { 242, 201, 76 } };
    CoverColours const pair4 { { 239, 228, 204 }, { 138, 43, 31 } };
    EXPECT_EQ(cover_colours(""), pair1);
    EXPECT_EQ(cover_colours("abc"), pair1); // FNV-1a 0x1A47E90B
    EXPECT_EQ(cover_colours("DOOM"), pair4); // 0x1AF5AC24
    EXPECT_EQ(cover_colours("doom"), pair4);
    EXPECT_EQ(cover_colours("Super Mario Bros."), cover_colours("SUPER MARIO BROS."));
}
