/*
 * Parses a save blob and the savegames in it straight from their bytes, using the IWAD only for
 * the map lumps that fix the world section's size and give the map's first player start. A `Wad`
 * reads the IWAD's header and directory and finds lumps by name, looking after a map's marker for
 * that map's lumps; a `Reader` walks the savegame forward and pads to four bytes before each
 * record. read_savegame goes header, players, world, map objects, specials, end marker, and each
 * failure names the section and byte where the data ran out.
 */
#include "support/doom_savegame.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vorla::test {

namespace {

// Little-endian: bytes 01 02 03 04 read as 0x04030201.
uint32_t u32_at(std::span<uint8_t const> bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

uint16_t u16_at(std::span<uint8_t const> bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

// A fixed-width field cut at its first NUL; a field without one keeps all `length` bytes.
std::string name_of(std::span<uint8_t const> bytes, size_t at, size_t length)
{
    std::string name(reinterpret_cast<char const*>(bytes.data() + at), length);
    return name.substr(0, name.find('\0'));
}

// A lump of the WAD: the first one of the name after `from` (lump index).
struct Lump {
    size_t index;
    std::span<uint8_t const> data;
};

class Wad {
public:
    // The header is 12 bytes, lump count at 4 and directory offset at 8, with 16 bytes per
    // directory entry; the sum is taken in 64 bits so a huge count cannot wrap past the check.
    static Result<Wad, std::string> open(std::span<uint8_t const> bytes)
    {
        if (bytes.size() < 12)
            return fail(std::string("the IWAD is shorter than its header"));
        uint32_t count = u32_at(bytes, 4);
        uint32_t directory = u32_at(bytes, 8);
        if (uint64_t(directory) + uint64_t(count) * 16 > bytes.size())
            return fail(std::string("the IWAD's directory runs past its end"));
        return Wad(bytes, count, directory);
    }

    // The first entry with this name at index `from` or later; each entry holds data offset, size
    // and an 8-byte name. If that entry's data runs past the file, the search stops with nothing
    // instead of looking further.
    std::optional<Lump> find(std::string const& name, size_t from = 0) const
    {
        for (size_t i = from; i < m_count; ++i) {
            size_t entry = m_directory + 16 * i;
            if (name_of(m_bytes, entry + 8, 8) != name)
                continue;
            uint32_t at = u32_at(m_bytes, entry), size = u32_at(m_bytes, entry + 4);
            if (uint64_t(at) + size > m_bytes.size())
                return std::nullopt;
            return Lump { i, m_bytes.subspan(at, size) };
        }
        return std::nullopt;
    }

    // A lump of a map: the first of its name after the map's marker.
    Result<std::span<uint8_t const>, std::string> map_lump(std::string const& map, std::string const& name) const
    {
        auto marker = find(map);
        if (!marker)
            return fail(fmt::format("the IWAD has no map {}", map));
        // Searching from just after the marker finds this map's lump rather than an earlier map's
        // lump of the same name.
        auto lump = find(name, marker->index + 1);
        if (!lump)
            return fail(fmt::format("{} has no {}", map, name));
        return lump->data;
    }

private:
    Wad(std::span<uint8_t const> bytes, uint32_t count, uint32_t directory) : m_bytes(bytes), m_count(count), m_directory(directory) { }

    std::span<uint8_t const> m_bytes;
    uint32_t m_count;
    uint32_t m_directory;
};

// Any MAP01 lump selects numbered names: episode 1, map 3 gives "MAP03" in such a WAD and "E1M3"
// otherwise.
std::string map_name(Wad const& wad, int episode, int map)
{
    if (wad.find("MAP01"))
        return fmt::format("MAP{:02}", map);
    return fmt::format("E{}M{}", episode, map);
}

// Size of the world section: 14 bytes per sector, 6 per line and 10 per side it has.
Result<size_t, std::string> world_size(Wad const& wad, std::string const& map)
{
    auto sectors = wad.map_lump(map, "SECTORS");
    if (!sectors)
        return fail(sectors.error());
    auto lines = wad.map_lump(map, "LINEDEFS");
    if (!lines)
        return fail(lines.error());
    // Each 26-byte SECTORS record costs 14 bytes: 78 bytes of sectors, three records, give 42.
    size_t size = sectors->size() / 26 * 14;
    // Each 14-byte line record costs 6, plus 10 for each side number at offsets 10 and 12 that is
    // not 0xFFFF; a one-sided line adds 16. A trailing partial record is ignored.
    for (size_t at = 0; at + 14 <= lines->size(); at += 14) {
        size += 6;
        for (size_t side : { at + 10, at + 12 }) {
            if (u16_at(*lines, side) != 0xFFFF)
                size += 10;
        }
    }
    return size;
}

// Reads a savegame forward, failing with the section and offset where it ends too soon.
class Reader {
public:
    explicit Reader(std::span<uint8_t const> bytes) : m_bytes(bytes) { }

    size_t at() const { return m_at; }
    // take() does no bounds check of its own, so every take below follows a has().
    bool has(size_t count) const { return m_at + count <= m_bytes.size(); }
    std::span<uint8_t const> take(size_t count)
    {
        auto taken = m_bytes.subspan(m_at, count);
        m_at += count;
        return taken;
    }
    // Rounds the position up to a multiple of four: 5 becomes 8, 8 stays 8.
    void pad() { m_at = (m_at + 3) & ~size_t(3); }

private:
    std::span<uint8_t const> m_bytes;
    size_t m_at { 0 };
};

constexpr size_t header_size = 50;
constexpr size_t player_size = 280;
constexpr size_t thing_size = 154;
// Special records by class, the thinker words included: ceiling, door, floor, plat, flash,
// strobe, glow.
constexpr size_t special_sizes[] = { 48, 40, 42, 56, 36, 36, 28 };
constexpr uint8_t things_end = 0, specials_end = 7, save_end = 0x1D;

}

// After "VDS1" and a 32-bit record count, each record is a one-byte name length, the name, a
// 32-bit data length and the data; a later record with a repeated name replaces the earlier data.
Result<std::map<std::string, std::vector<uint8_t>>, std::string> read_save_blob(std::span<uint8_t const> bytes)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "VDS1", 4) != 0)
        return fail(std::string("not a save blob"));
    std::map<std::string, std::vector<uint8_t>> files;
    uint32_t count = u32_at(bytes, 4);
    size_t at = 8;
    for (uint32_t record = 0; record < count; ++record) {
        // The first test keeps bytes[at] in range before the second reads it as the name length.
        if (at + 1 > bytes.size() || at + 1 + bytes[at] + 4 > bytes.size())
            return fail(fmt::format("record {} of {} is cut off in its name", record + 1, count));
        size_t name_length = bytes[at];
        std::string name(reinterpret_cast<char const*>(bytes.data() + at + 1), name_length);
        uint64_t length = u32_at(bytes, at + 1 + name_length);
        size_t data = at + 5 + name_length;
        if (data + length > bytes.size())
            return fail(fmt::format("{} is cut off: {} of its {} bytes", name, bytes.size() - data, length));
        files[name].assign(bytes.begin() + ptrdiff_t(data), bytes.begin() + ptrdiff_t(data + length));
        at = data + length;
    }
    if (at != bytes.size())
        return fail(fmt::format("{} bytes follow the last record", bytes.size() - at));
    return files;
}

SavedThing const* SavedGame::player() const
{
    // The first thing whose player field is 1, which is player one's body.
    auto found = std::ranges::find(things, 1, &SavedThing::player);
    return found == things.end() ? nullptr : &*found;
}

Result<SavedGame, std::string> read_savegame(std::span<uint8_t const> bytes, std::span<uint8_t const> iwad)
{
    auto wad = Wad::open(iwad);
    if (!wad)
        return fail(wad.error());
    Reader reader(bytes);
    auto cut = [&](char const* where) { return fail(fmt::format("cut off in {} at byte {} of {}", where, reader.at(), bytes.size())); };
    if (!reader.has(header_size))
        return cut("the header");
    auto header = reader.take(header_size);
    SavedGame game;
    game.description = name_of(header, 0, 24);
    if (name_of(header, 24, 16) != "version 109")
        return fail(fmt::format("the version is \"{}\"", name_of(header, 24, 16)));
    game.skill = header[40];
    game.episode = header[41];
    game.map = header[42];
    // Bytes 47 to 49 hold the level time high byte first: 0x01 0x02 0x03 gives 0x010203, which is
    // 66051.
    game.level_time = int32_t(header[47]) << 16 | int32_t(header[48]) << 8 | header[49];

    // Bytes 43 to 46 mark which of four players are in the game; only those have a 280-byte
    // record, each padded to four.
    for (int player = 0; player < 4; ++player) {
        if (!header[43 + player])
            continue;
        reader.pad();
        if (!reader.has(player_size))
            return cut("the players");
        reader.take(player_size);
    }

    // The world's size is not stored, so it is computed from the map the header names.
    auto world = world_size(*wad, map_name(*wad, game.episode, game.map));
    if (!world)
        return fail(world.error());
    if (!reader.has(*world))
        return cut("the world");
    reader.take(*world);

    for (;;) {
        if (!reader.has(1))
            return cut("the map objects");
        // Class 1 starts a map object and 0 ends the list; any other class is rejected.
        uint8_t kind = reader.take(1)[0];
        if (kind == things_end)
            break;
        if (kind != 1)
            return fail(fmt::format("map object class {} at byte {}", kind, reader.at() - 1));
        reader.pad();
        if (!reader.has(thing_size))
            return cut("a map object");
        auto record = reader.take(thing_size);
        auto word = [&](size_t at) { return int32_t(u32_at(record, at)); };
        // Fields are read by offset within the 154-byte record, in SavedThing order: x, y, z at
        // 12, 16, 20; velocities at 72 and 76; angle at 32; type at 88; health at 108; player at
        // 132.
        game.things.push_back({ word(12), word(16), word(20), word(72), word(76), uint32_t(word(32)), word(88), word(108), word(132) });
    }

    for (;;) {
        if (!reader.has(1))
            return cut("the specials");
        uint8_t kind = reader.take(1)[0];
        if (kind == specials_end)
            break;
        // Class 7 has already ended the list, so this rejects classes above 7; a class in range
        // indexes special_sizes for its record length.
        if (kind >= std::size(special_sizes))
            return fail(fmt::format("special class {} at byte {}", kind, reader.at() - 1));
        reader.pad();
        if (!reader.has(special_sizes[kind]))
            return cut("a special");
        reader.take(special_sizes[kind]);
    }

    if (!reader.has(1))
        return cut("the end marker");
    if (reader.take(1)[0] != save_end)
        return fail(fmt::format("no end marker at byte {}", reader.at() - 1));
    // The end marker must be the file's last byte.
    if (reader.has(1))
        return fail(fmt::format("{} bytes follow the end marker", bytes.size() - reader.at()));
    return game;
}

Result<MapSpot, std::string> player_start(std::span<uint8_t const> iwad, std::string const& map)
{
    auto wad = Wad::open(iwad);
    if (!wad)
        return fail(wad.error());
    auto things = wad->map_lump(map, "THINGS");
    if (!things)
        return fail(things.error());
    // Each THINGS record is 10 bytes, x at 0, y at 2, type at 6; the first of type 1 wins, its
    // coordinates read as signed 16-bit.
    for (size_t at = 0; at + 10 <= things->size(); at += 10) {
        if (u16_at(*things, at + 6) == 1)
            return MapSpot { int16_t(u16_at(*things, at)), int16_t(u16_at(*things, at + 2)) };
    }
    return fail(fmt::format("{} has no first player start", map));
}

}
