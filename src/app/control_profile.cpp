/*
 * Holds the constant control profiles for the supported systems and for known games. Each profile
 * pairs pad and keyboard bindings onto core button indexes with on-screen button specs, extra
 * buttons and move hints. control_profile normalises a title and walks prefix_rows in table order.
 * It returns the first profile whose row applies to the system and whose prefix begins the title,
 * and falls back to a per-system default otherwise. Every profile is a constexpr object with
 * static lifetime, so the returned references stay valid. cover_colours separately hashes a name
 * into one of ten label colour pairs.
 */
#include "app/control_profile.h"
#include "gamedb/text.h"

#include <array>

namespace vorla::app {

namespace {

using core::Button;
using core::Key;
namespace pad = core::pad;

// Bindings, specs and hints store buttons and keys as their uint8_t enum values, which also serve
// as indexes into button_indexes.
constexpr uint8_t b(Button button) { return static_cast<uint8_t>(button); }
constexpr uint8_t k(Key key) { return static_cast<uint8_t>(key); }

// Every button index in order, so a single button or a run of neighbours (A B C, X Y Z)
// is a span into it.
constexpr uint8_t button_indexes[] { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 };
// This keeps just() in range for every Button. run_of does no check, so first plus count must stay
// within button_count.
static_assert(std::size(button_indexes) == core::button_count);

constexpr std::span<uint8_t const> just(Button button) { return { button_indexes + b(button), 1 }; }
constexpr std::span<uint8_t const> run_of(Button first, size_t count) { return { button_indexes + b(first), count }; }

// Combinations of buttons that are not neighbours, for hints that name two buttons at once: spin
// dash, sub-weapon and face punch.
constexpr uint8_t down_b[] { b(Button::Down), b(Button::B) };
constexpr uint8_t up_b[] { b(Button::Up), b(Button::B) };
constexpr uint8_t up_a[] { b(Button::Up), b(Button::A) };

// A hint that names buttons by index, with no pad or key text.
constexpr MoveHint move(std::string_view label, std::span<uint8_t const> bits)
{
    return { MoveHint::Kind::Buttons, label, bits, {}, {} };
}
// A hint written as text for pad and keyboard, with no button indexes; only the DOOM profile uses
// it.
constexpr MoveHint text_move(std::string_view label, std::string_view pad_text, std::string_view key_text)
{
    return { MoveHint::Kind::Text, label, {}, pad_text, key_text };
}

// Binding sets shared by several profiles.

constexpr PadBinding handheld_pads[] {
    { pad::A, b(Button::A) }, { pad::X, b(Button::B) }, { pad::B, b(Button::B) },
    { pad::Start, b(Button::Start) }, { pad::Select, b(Button::Select) },
};
// Several keys can drive one button: X, K and Space all press A. On the pad both X and B give B.
constexpr KeyBinding handheld_keys[] {
    { k(Key::X), b(Button::A) }, { k(Key::K), b(Button::A) }, { k(Key::Space), b(Button::A) },
    { k(Key::Z), b(Button::B) }, { k(Key::J), b(Button::B) }, { k(Key::Enter), b(Button::Start) },
    { k(Key::RShift), b(Button::Select) }, { k(Key::Backspace), b(Button::Select) },
};
// Handheld profiles list Select and Start as extras; Mega Drive profiles get start_only.
constexpr ExtraButton handheld_extras[] { { "Select", b(Button::Select) }, { "Start", b(Button::Start) } };

// Pad X, A and B give the console's A, B and C. LB, Y and RB give X, Y and Z, and Select gives
// Mode.
constexpr PadBinding mega_drive_pads[] {
    { pad::X, b(Button::A) }, { pad::A, b(Button::B) }, { pad::B, b(Button::C) }, { pad::LB, b(Button::X) },
    { pad::Y, b(Button::Y) }, { pad::RB, b(Button::Z) }, { pad::Start, b(Button::Start) }, { pad::Select, b(Button::Mode) },
};
// Each face and shoulder button lands on A, B or C, so any button the player reaches for does
// something.
constexpr PadBinding sonic_pads[] {
    { pad::X, b(Button::A) }, { pad::A, b(Button::B) }, { pad::B, b(Button::C) }, { pad::Y, b(Button::B) },
    { pad::LB, b(Button::A) }, { pad::RB, b(Button::C) }, { pad::Start, b(Button::Start) }, { pad::Select, b(Button::Mode) },
};
// The top row, X, Y and RB, gives X, Y and Z, the punches. The bottom row, A, B and RT, gives A, B
// and C, the kicks.
constexpr PadBinding six_button_pads[] {
    { pad::X, b(Button::X) }, { pad::Y, b(Button::Y) }, { pad::RB, b(Button::Z) }, { pad::A, b(Button::A) },
    { pad::B, b(Button::B) }, { pad::RT, b(Button::C) }, { pad::Start, b(Button::Start) }, { pad::Select, b(Button::Mode) },
};
constexpr KeyBinding mega_drive_keys[] {
    { k(Key::J), b(Button::A) }, { k(Key::Z), b(Button::A) }, { k(Key::K), b(Button::B) }, { k(Key::X), b(Button::B) },
    { k(Key::Space), b(Button::B) }, { k(Key::L), b(Button::C) }, { k(Key::C), b(Button::C) }, { k(Key::U), b(Button::X) },
    { k(Key::I), b(Button::Y) }, { k(Key::O), b(Button::Z) }, { k(Key::Enter), b(Button::Start) }, { k(Key::Backspace), b(Button::Mode) },
};
constexpr ExtraButton start_only[] { { "Start", b(Button::Start) } };

// Only the name, button specs and moves vary between handheld profiles; pads, keys and extras are
// always the shared handheld sets.
constexpr ControlProfile handheld_profile(std::string_view name, std::span<ButtonSpec const> buttons, std::span<MoveHint const> moves)
{
    return { name, handheld_pads, handheld_keys, buttons, handheld_extras, moves };
}
// Mega Drive profiles choose their pad set, but keys are always mega_drive_keys and the only extra
// is Start.
constexpr ControlProfile mega_drive_profile(std::string_view name, std::span<PadBinding const> pads,
    std::span<ButtonSpec const> buttons, std::span<MoveHint const> moves)
{
    return { name, pads, mega_drive_keys, buttons, start_only, moves };
}

constexpr ButtonSpec two_buttons[] { { "A", b(Button::A), 1 }, { "B", b(Button::B), 1 } };
constexpr MoveHint two_button_moves[] {
    move("A", just(Button::A)), move("B", just(Button::B)), move("Start", just(Button::Start)), move("Select", just(Button::Select)),
};
// The NES and Game Boy defaults share every table and differ only in name.
constexpr ControlProfile nes = handheld_profile("NES", two_buttons, two_button_moves);
constexpr ControlProfile game_boy = handheld_profile("Game Boy", two_buttons, two_button_moves);

constexpr ButtonSpec mega_drive_buttons[] { { "A", b(Button::A), 1 }, { "B", b(Button::B), 1 }, { "C", b(Button::C), 1 } };
constexpr MoveHint mega_drive_moves[] {
    move("A", just(Button::A)), move("B", just(Button::B)), move("C", just(Button::C)), move("Start", just(Button::Start)),
};
constexpr ControlProfile mega_drive = mega_drive_profile("Mega Drive", mega_drive_pads, mega_drive_buttons, mega_drive_moves);

// The "Weapons" texts hold two blanks between their parts.
constexpr MoveHint doom_moves[] {
    text_move("Move", "Left stick", "WASD"), text_move("Turn", "Right stick", "Mouse"),
    text_move("Fire", "RT", "Click / Ctrl"), text_move("Open / use", "A", "E / Space"),
    text_move("Weapons", "LB  RB", "Q  R  wheel"), text_move("Map", "Back", "Tab"),
};
// The pad bindings, key bindings, button specs and extras are all empty; only the text hints are
// filled.
constexpr ControlProfile doom { "DOOM", {}, {}, {}, {}, doom_moves };

constexpr ButtonSpec sonic_buttons[] { { "Jump", b(Button::B), 2 } };
constexpr MoveHint sonic_moves[] {
    move("Jump", just(Button::B)), move("Roll", just(Button::Down)), move("Spin dash (Sonic 2 on)", down_b), move("Pause", just(Button::Start)),
};
constexpr ControlProfile sonic = mega_drive_profile("Sonic", sonic_pads, sonic_buttons, sonic_moves);

constexpr ButtonSpec streets_buttons[] { { "Attack", b(Button::B), 2 }, { "Jump", b(Button::C), 1 }, { "Special", b(Button::A), 0 } };
constexpr MoveHint streets_moves[] {
    move("Attack", just(Button::B)), move("Jump", just(Button::C)), move("Special", just(Button::A)), move("Pause", just(Button::Start)),
};
constexpr ControlProfile streets_of_rage = mega_drive_profile("Streets of Rage", mega_drive_pads, streets_buttons, streets_moves);

constexpr ButtonSpec golden_axe_buttons[] { { "Attack", b(Button::B), 2 }, { "Jump", b(Button::C), 1 }, { "Magic", b(Button::A), 0 } };
constexpr MoveHint golden_axe_moves[] { move("Attack", just(Button::B)), move("Jump", just(Button::C)), move("Magic", just(Button::A)) };
constexpr ControlProfile golden_axe = mega_drive_profile("Golden Axe", mega_drive_pads, golden_axe_buttons, golden_axe_moves);

constexpr ButtonSpec aladdin_buttons[] { { "Jump", b(Button::C), 2 }, { "Sword", b(Button::B), 1 }, { "Apple", b(Button::A), 1 } };
constexpr MoveHint aladdin_moves[] { move("Jump", just(Button::C)), move("Sword", just(Button::B)), move("Throw apple", just(Button::A)) };
constexpr ControlProfile aladdin = mega_drive_profile("Aladdin", mega_drive_pads, aladdin_buttons, aladdin_moves);

constexpr ButtonSpec jim_buttons[] { { "Jump", b(Button::C), 2 }, { "Shoot", b(Button::A), 1 }, { "Whip", b(Button::B), 1 } };
constexpr MoveHint jim_moves[] { move("Jump", just(Button::C)), move("Shoot", just(Button::A)), move("Whip", just(Button::B)) };
constexpr ControlProfile earthworm_jim = mega_drive_profile("Earthworm Jim", mega_drive_pads, jim_buttons, jim_moves);

constexpr ButtonSpec fighter_buttons[] {
    { "LP", b(Button::X), 1 }, { "MP", b(Button::Y), 1 }, { "HP", b(Button::Z), 1 },
    { "LK", b(Button::A), 1 }, { "MK", b(Button::B), 1 }, { "HK", b(Button::C), 1 },
};
constexpr MoveHint fighter_moves[] {
    // run_of(Button::X, 3) covers X, Y and Z, and run_of(Button::A, 3) covers A, B and C.
    move("Light / medium / heavy punch", run_of(Button::X, 3)), move("Light / medium / heavy kick", run_of(Button::A, 3)),
};
constexpr ControlProfile six_button_fighter = mega_drive_profile("Six-button fighter", six_button_pads, fighter_buttons, fighter_moves);

constexpr ButtonSpec mario_2_buttons[] { { "Jump", b(Button::A), 2 }, { "Grab", b(Button::B), 1 } };
constexpr MoveHint mario_2_moves[] { move("Jump", just(Button::A)), move("Pick up / throw / run", just(Button::B)), move("Pause", just(Button::Start)) };
constexpr ControlProfile mario_2 = handheld_profile("Mario 2", mario_2_buttons, mario_2_moves);

constexpr ButtonSpec mario_buttons[] { { "Jump", b(Button::A), 2 }, { "Run", b(Button::B), 1 } };
constexpr MoveHint mario_moves[] { move("Jump", just(Button::A)), move("Run / fireball", just(Button::B)), move("Pause", just(Button::Start)) };
constexpr ControlProfile mario = handheld_profile("Mario", mario_buttons, mario_moves);

constexpr ButtonSpec zelda_2_buttons[] { { "Jump", b(Button::A), 2 }, { "Sword", b(Button::B), 1 } };
constexpr MoveHint zelda_2_moves[] { move("Jump", just(Button::A)), move("Sword", just(Button::B)), move("Magic / pause", just(Button::Start)) };
constexpr ControlProfile zelda_2 = handheld_profile("Zelda II", zelda_2_buttons, zelda_2_moves);

constexpr ButtonSpec zelda_buttons[] { { "Sword", b(Button::A), 2 }, { "Item", b(Button::B), 1 } };
constexpr MoveHint zelda_moves[] {
    move("Sword", just(Button::A)), move("Use item", just(Button::B)), move("Items", just(Button::Start)), move("Pause", just(Button::Select)),
};
constexpr ControlProfile zelda = handheld_profile("Zelda", zelda_buttons, zelda_moves);

constexpr ButtonSpec metroid_buttons[] { { "Jump", b(Button::A), 2 }, { "Fire", b(Button::B), 1 } };
constexpr MoveHint metroid_moves[] {
    move("Jump", just(Button::A)), move("Fire", just(Button::B)), move("Missiles", just(Button::Select)), move("Pause", just(Button::Start)),
};
constexpr ControlProfile metroid = handheld_profile("Metroid", metroid_buttons, metroid_moves);

constexpr ButtonSpec mega_man_buttons[] { { "Jump", b(Button::A), 2 }, { "Shoot", b(Button::B), 1 } };
constexpr MoveHint mega_man_moves[] { move("Jump", just(Button::A)), move("Shoot", just(Button::B)), move("Weapons", just(Button::Start)) };
constexpr ControlProfile mega_man = handheld_profile("Mega Man", mega_man_buttons, mega_man_moves);

constexpr ButtonSpec castlevania_buttons[] { { "Jump", b(Button::A), 2 }, { "Whip", b(Button::B), 1 } };
constexpr MoveHint castlevania_moves[] {
    move("Jump", just(Button::A)), move("Whip", just(Button::B)), move("Sub-weapon", up_b), move("Pause", just(Button::Start)),
};
constexpr ControlProfile castlevania = handheld_profile("Castlevania", castlevania_buttons, castlevania_moves);

constexpr ButtonSpec contra_buttons[] { { "Jump", b(Button::A), 2 }, { "Fire", b(Button::B), 1 } };
constexpr MoveHint contra_moves[] { move("Jump", just(Button::A)), move("Fire", just(Button::B)), move("Pause", just(Button::Start)) };
constexpr ControlProfile contra = handheld_profile("Contra", contra_buttons, contra_moves);

constexpr ButtonSpec kirby_buttons[] { { "Jump", b(Button::A), 2 }, { "Inhale", b(Button::B), 1 } };
constexpr MoveHint kirby_moves[] {
    move("Jump / float", just(Button::A)), move("Inhale / attack", just(Button::B)), move("Drop ability", just(Button::Select)),
};
constexpr ControlProfile kirby = handheld_profile("Kirby", kirby_buttons, kirby_moves);

constexpr ButtonSpec action_buttons[] { { "Jump", b(Button::A), 2 }, { "Attack", b(Button::B), 1 } };
constexpr MoveHint action_moves[] { move("Jump", just(Button::A)), move("Attack", just(Button::B)), move("Pause", just(Button::Start)) };
constexpr ControlProfile action = handheld_profile("Action", action_buttons, action_moves);

constexpr ButtonSpec punch_out_buttons[] { { "Left", b(Button::B), 2 }, { "Right", b(Button::A), 2 } };
constexpr MoveHint punch_out_moves[] {
    move("Left punch", just(Button::B)), move("Right punch", just(Button::A)), move("Face punch", up_a), move("Star punch", just(Button::Start)),
};
constexpr ControlProfile punch_out = handheld_profile("Punch-Out!!", punch_out_buttons, punch_out_moves);

constexpr ButtonSpec tetris_buttons[] { { "Rotate", b(Button::A), 2 }, { "Rotate back", b(Button::B), 1 } };
constexpr MoveHint tetris_moves[] { move("Rotate", just(Button::A)), move("Rotate back", just(Button::B)), move("Pause", just(Button::Start)) };
constexpr ControlProfile tetris = handheld_profile("Tetris", tetris_buttons, tetris_moves);

constexpr ButtonSpec excitebike_buttons[] { { "Gas", b(Button::A), 2 }, { "Turbo", b(Button::B), 1 } };
constexpr MoveHint excitebike_moves[] { move("Gas", just(Button::A)), move("Turbo", just(Button::B)), move("Lean", just(Button::Left)) };
constexpr ControlProfile excitebike = handheld_profile("Excitebike", excitebike_buttons, excitebike_moves);

constexpr ButtonSpec rpg_buttons[] { { "A", b(Button::A), 2 }, { "B", b(Button::B), 1 } };
constexpr MoveHint rpg_moves[] { move("Talk / confirm", just(Button::A)), move("Back", just(Button::B)), move("Menu", just(Button::Start)) };
constexpr ControlProfile rpg = handheld_profile("RPG", rpg_buttons, rpg_moves);

constexpr MoveHint links_awakening_moves[] {
    move("Item A", just(Button::A)), move("Item B", just(Button::B)), move("Items", just(Button::Start)), move("Map", just(Button::Select)),
};
// Reuses the plain A/B button specs with moves of its own.
constexpr ControlProfile links_awakening = handheld_profile("Link's Awakening", two_buttons, links_awakening_moves);

// The title prefix table, matched against normalised titles in this order.

using core::SystemKind;

// Prefixes must already be in normalise_title's form: lower case, apostrophes and other
// punctuation dropped, single spaces. "Mike Tyson's Punch-Out!!" becomes "mike tysons punch out".
struct PrefixRow {
    SystemKind system;
    // The prefix array is fixed at 6 entries, so a row with more prefixes has to be split into two
    // rows.
    std::array<std::string_view, 6> prefixes; // empty ones unused
    ControlProfile const* profile;
};

// Order matters because the first match wins. The "super mario bros 2" row must stay above "super
// mario bros", which also begins that title. Matching is a plain prefix test, so any title
// starting with a row's letters takes its profile.
constexpr PrefixRow prefix_rows[] {
    { SystemKind::MegaDrive, { "sonic the hedgehog", "sonic knuckles", "sonic and knuckles", "sonic 3d", "sonic spinball", "knuckles chaotix" }, &sonic },
    { SystemKind::MegaDrive, { "streets of rage", "bare knuckle" }, &streets_of_rage },
    { SystemKind::MegaDrive, { "golden axe" }, &golden_axe },
    { SystemKind::MegaDrive, { "disneys aladdin", "aladdin" }, &aladdin },
    { SystemKind::MegaDrive, { "earthworm jim" }, &earthworm_jim },
    { SystemKind::MegaDrive, { "street fighter ii", "super street fighter ii" }, &six_button_fighter },
    { SystemKind::Nes, { "super mario bros 2", "super mario usa" }, &mario_2 },
    { SystemKind::Nes, { "super mario bros", "super mario" }, &mario },
    { SystemKind::Nes, { "zelda ii", "the adventure of link" }, &zelda_2 },
    { SystemKind::Nes, { "the legend of zelda", "legend of zelda" }, &zelda },
    { SystemKind::Nes, { "metroid" }, &metroid },
    { SystemKind::Nes, { "mega man", "rockman" }, &mega_man },
    { SystemKind::Nes, { "castlevania", "akumajou" }, &castlevania },
    { SystemKind::Nes, { "contra", "super c", "probotector" }, &contra },
    { SystemKind::Nes, { "kirbys adventure", "hoshi no kirby" }, &kirby },
    { SystemKind::Nes, { "ninja gaiden", "ninja ryuukenden", "battletoads", "ducktales", "teenage mutant" }, &action },
    { SystemKind::Nes, { "mike tysons punch out", "punch out" }, &punch_out },
    { SystemKind::Nes, { "tetris", "dr mario" }, &tetris },
    { SystemKind::Nes, { "excitebike" }, &excitebike },
    { SystemKind::GameBoy, { "super mario land" }, &mario },
    { SystemKind::GameBoy, { "tetris", "dr mario" }, &tetris },
    { SystemKind::GameBoy, { "pokemon" }, &rpg },
    { SystemKind::GameBoy, { "the legend of zelda", "zelda no densetsu" }, &links_awakening },
    { SystemKind::GameBoy, { "kirbys dream land", "hoshi no kirby" }, &kirby },
    { SystemKind::GameBoy, { "metroid" }, &metroid },
    { SystemKind::GameBoy, { "wario land" }, &action },
    { SystemKind::GameBoyColor, { "pokemon" }, &rpg },
    { SystemKind::GameBoyColor, { "the legend of zelda", "zelda no densetsu" }, &links_awakening },
    { SystemKind::GameBoyColor, { "super mario bros deluxe" }, &mario },
    { SystemKind::GameBoyColor, { "tetris" }, &tetris },
    { SystemKind::GameBoyColor, { "wario land" }, &action },
};
// Pins the row count, so adding or removing a row also means updating this number.
static_assert(std::size(prefix_rows) == 31);

constexpr bool is_handheld(SystemKind system) { return system == SystemKind::GameBoy || system == SystemKind::GameBoyColor; }

// Game Boy and Game Boy Color games share their rows: many run on both.
constexpr bool row_applies(SystemKind row, SystemKind game)
{
    // A Game Boy Color game is checked against both Game Boy and Game Boy Color rows in table
    // order. A Game Boy Color "Dr. Mario" therefore takes the Game Boy row and gets tetris.
    return is_handheld(game) ? is_handheld(row) : row == game;
}

// Doom, and any value the switch does not list, falls through to the DOOM profile.
ControlProfile const& default_profile(SystemKind system)
{
    switch (system) {
    case SystemKind::Nes:
        return nes;
    case SystemKind::GameBoy:
    case SystemKind::GameBoyColor:
        return game_boy;
    case SystemKind::MegaDrive:
        return mega_drive;
    case SystemKind::Doom:
        break;
    }
    return doom;
}

struct CoverPair {
    Rgb first, second;
};
// Indexed by cover_colours with hash % 10; each pair is the label paper first and the ink second.
constexpr CoverPair cover_pairs[10] {
    { { 184, 50, 42 }, { 246, 231, 200 } },
    { { 31, 59, 115 }, { 242, 201, 76 } },
    { { 233, 184, 61 }, { 42, 29, 18 } },
    { { 47, 93, 70 }, { 239, 230, 210 } },
    { { 239, 228, 204 }, { 138, 43, 31 } },
    { { 216, 106, 44 }, { 31, 23, 16 } },
    { { 34, 124, 134 }, { 244, 238, 220 } },
    { { 91, 44, 94 }, { 240, 183, 90 } },
    { { 38, 34, 31 }, { 232, 74, 53 } },
    { { 156, 184, 88 }, { 30, 42, 20 } },
};

}

// Two passes turn a title into prefix_rows' form. The first lowercases what is_ascii_alnum accepts
// and turns space, hyphen and colon into a space. It maps the four accented e's to e and drops
// every other byte.
std::string normalise_title(std::string_view title)
{
    std::string mapped;
    for (size_t i = 0; i < title.size(); ++i) {
        char c = title[i];
        if (gamedb::is_ascii_alnum(c)) {
            mapped += gamedb::ascii_lower(c);
        } else if (c == ' ' || c == '-' || c == ':') {
            mapped += ' ';
        } else if (c == '\xC3' && i + 1 < title.size()) {
            // É è é ê in UTF-8: C3 89, C3 A8, C3 A9, C3 AA.
            char next = title[i + 1];
            if (next == '\x89' || next == '\xA8' || next == '\xA9' || next == '\xAA') {
                mapped += 'e';
                ++i;
            }
        }
    }
    std::string normalised;
    // The second pass collapses runs of spaces into one and trims them from both ends. "Zelda II:
    // The" maps to "zelda ii  the" and comes out as "zelda ii the".
    for (size_t i = 0; i < mapped.size(); ++i) {
        if (mapped[i] == ' ')
            continue;
        // mapped[i - 1] is reached only when something was already written, so i is at least 1
        // here.
        if (!normalised.empty() && mapped[i - 1] == ' ')
            normalised += ' ';
        normalised += mapped[i];
    }
    return normalised;
}

// Rows for other systems are skipped, empty prefixes are ignored, and the first matching prefix in
// table order decides.
ControlProfile const& control_profile(core::SystemKind system, std::string_view title)
{
    auto normalised = normalise_title(title);
    for (auto const& row : prefix_rows) {
        if (!row_applies(row.system, system))
            continue;
        for (auto prefix : row.prefixes)
            if (!prefix.empty() && std::string_view(normalised).starts_with(prefix))
                return *row.profile;
    }
    return default_profile(system);
}

CoverColours cover_colours(std::string_view name)
{
    // An empty name takes the second pair directly.
    if (name.empty())
        return { cover_pairs[1].first, cover_pairs[1].second };
    // A 32-bit FNV-1a hash over lowercased bytes, so "DOOM" and "doom" get the same colours.
    uint32_t hash = 2166136261u;
    for (char c : name) {
        hash ^= uint8_t(gamedb::ascii_lower(c));
        hash *= 16777619u;
    }
    auto const& pair = cover_pairs[hash % 10];
    return { pair.first, pair.second };
}

}
