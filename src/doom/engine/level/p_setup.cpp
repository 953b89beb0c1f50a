/*
 * Loads a map's lumps into the level arrays declared in p_level.h and checks every stored index,
 * so a broken map ends in a fatal error instead of an out-of-range read. P_LoadMap frees the old
 * level and rewinds the zone rover. It then finds the map's marker lump and reads the blockmap,
 * vertices, sectors, sides, lines, subsectors, nodes, segs and reject in an order where each check
 * can use counts already loaded. P_LinkLinesToSectors derives per-sector line lists, sound origins
 * and blockmap ranges, and things are spawned last onto the finished level. Arrays come from
 * level_array, which zeroes them and takes the lowest piece of zone that fits; lump bytes are
 * cached with the static tag and released once copied.
 */
#include "doom/engine/level/p_setup.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_level.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/play/p_enemy.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_bytes.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace vorla::doom::engine {

// Level arrays and their counts, filled by the loaders below. Each array lives in the zone under
// PU_LEVEL and is replaced when the next map loads.
int32_t vertex_count = 0;
Vertex* vertices = nullptr;
int32_t sector_count = 0;
Sector* sectors = nullptr;
int32_t side_count = 0;
Side* sides = nullptr;
int32_t line_count = 0;
Line* lines = nullptr;
int32_t seg_count = 0;
Seg* segs = nullptr;
int32_t subsector_count = 0;
Subsector* subsectors = nullptr;
int32_t node_count = 0;
Node* nodes = nullptr;

// Set by load_block_map; block_map_offsets points four words into block_map_lump, past the header.
int16_t* block_map_lump = nullptr;
int32_t block_map_words = 0;
int16_t* block_map_offsets = nullptr;
int32_t block_map_columns = 0;
int32_t block_map_rows = 0;
Fixed block_map_origin_x = 0;
Fixed block_map_origin_y = 0;
MapObject** block_links = nullptr;

// Either the REJECT lump as cached or a padded copy of it; see load_reject.
uint8_t* reject_matrix = nullptr;

MapThing player_starts[4] = {};
MapThing deathmatch_starts[MAX_DEATHMATCH_STARTS] = {};
int32_t deathmatch_start_count = 0;
int32_t total_sector_lines = 0;

// When set, P_LoadMap ends by preloading the level's graphics.
bool precache_level = true;

namespace {

// The largest thing radius: sectors reach this far into neighbouring blockmap cells.
constexpr Fixed max_radius = 32 * FIXED_ONE;
// A blockmap cell is 128 units.
constexpr int block_shift = FIXED_BITS + 7;

// Name of the map being loaded, 8 characters plus terminator. P_MapLumpName fills it and every
// fatal message reports it.
char current_map[9];

// The file's records carry indices that nothing else checks; a broken map stops here with a
// message that says where, instead of reading outside the level's arrays.
[[noreturn]] void bad_map(char const* lump, int32_t record, char const* what, int32_t value)
{
    // Example message: "P_LoadMap: MAP07 SIDEDEFS record 12: sector 300 is out of range".
    I_FatalError("P_LoadMap: %s %s record %i: %s %i is out of range", current_map, lump, record, what, value);
}

// Each array and each lump read for one takes the first piece of the zone that fits, searched
// from the bottom: a lump read and released leaves its room to the next array instead of a hole
// behind the rover that a large map's arrays can no longer use.
template<class T>
T* level_array(int32_t count)
{
    // The size is computed in 64 bits so the check itself cannot overflow. For example,
    // 600,000,000 records of 4 bytes is 2,400,000,000 bytes, which is above INT32_MAX and stops
    // here.
    int64_t bytes = int64_t(count) * int64_t(sizeof(T));
    if (bytes > INT32_MAX)
        I_FatalError("P_LoadMap: %s has too many records for memory (%i)", current_map, count);
    Z_RewindRover();
    auto* array = static_cast<T*>(Z_Malloc(int32_t(bytes), PU_LEVEL, nullptr));
    // The loaders rely on the zeroing. P_LinkLinesToSectors counts lines per sector upward from
    // zero, and any field a loader never writes starts null or zero.
    std::memset(static_cast<void*>(array), 0, size_t(bytes));
    return array;
}

// The lump's bytes (static tag, released by the caller) and its record count.
uint8_t const* load_records(int32_t lump, int32_t record_size, int32_t* count)
{
    *count = W_LumpLength(lump) / record_size;
    // Integer division drops a trailing partial record: a 30-byte lump of 4-byte records gives 7.
    // The rover is rewound so the lump also lands low in the zone, and its room is reused once the
    // caller releases it.
    Z_RewindRover();
    return static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_STATIC));
}

void copy_name(uint8_t const* bytes, char (&name)[9])
{
    // A name that uses all 8 bytes has no terminator in the file, so the ninth byte is set to
    // zero.
    std::memcpy(name, bytes, 8);
    name[8] = 0;
}

// The shift is done on the unsigned bits, so negative map values need no signed left shift; -1
// becomes -FIXED_ONE.
Fixed to_fixed(int16_t value) { return Fixed(uint32_t(int32_t(value)) << FIXED_BITS); }

void load_block_map(int32_t lump)
{
    int32_t length = W_LumpLength(lump);
    // An odd trailing byte is ignored. Fewer than the four header words leaves no grid to read,
    // which is fatal.
    block_map_words = length / 2;
    if (block_map_words < 4)
        bad_map("BLOCKMAP", 0, "size", length);
    block_map_lump = static_cast<int16_t*>(Z_Malloc(length, PU_LEVEL, nullptr));
    W_ReadLump(lump, block_map_lump);
    auto const* bytes = reinterpret_cast<uint8_t const*>(block_map_lump);
    // Each word is rewritten in place with the value M_ReadI16 decodes from its two bytes, so
    // every later reader indexes block_map_lump as plain int16_t.
    for (int32_t i = 0; i < block_map_words; ++i)
        block_map_lump[i] = M_ReadI16(bytes + 2 * i);

    block_map_origin_x = to_fixed(block_map_lump[0]);
    block_map_origin_y = to_fixed(block_map_lump[1]);
    // Column and row counts come from signed words; a zero or negative value fails the check
    // below.
    block_map_columns = block_map_lump[2];
    block_map_rows = block_map_lump[3];
    block_map_offsets = block_map_lump + 4;
    // The product is taken in 64 bits. A grid of 300 columns by 300 rows needs 90,000 offsets plus
    // the 4 header words inside the lump.
    int64_t cells = int64_t(block_map_columns) * int64_t(block_map_rows);
    if (block_map_columns <= 0 || block_map_rows <= 0 || 4 + cells > block_map_words)
        bad_map("BLOCKMAP", 0, "cell count", int32_t(cells));
    // One zeroed thing-list head per cell, so every cell starts empty.
    block_links = level_array<MapObject*>(int32_t(cells));
}

// Every cell's list must lie in the lump, end with -1 and name existing lines.
void check_block_map()
{
    // Runs after P_LoadLines because entries are checked against line_count. The product cannot
    // overflow, since load_block_map kept it below block_map_words.
    int32_t cells = block_map_columns * block_map_rows;
    for (int32_t cell = 0; cell < cells; ++cell) {
        // Only the range is checked: any word index inside the lump is accepted as the start of a
        // list.
        int32_t at = block_map_offsets[cell];
        if (at < 0 || at >= block_map_words)
            bad_map("BLOCKMAP", cell, "list offset", at);
        // Walks to the -1 terminator. Reaching the lump's end first is fatal, so a list walk that
        // starts at a checked offset stops inside the lump.
        for (;; ++at) {
            if (at >= block_map_words)
                bad_map("BLOCKMAP", cell, "unterminated list at", at);
            int32_t entry = block_map_lump[at];
            if (entry == -1)
                break;
            if (entry < 0 || entry >= line_count)
                bad_map("BLOCKMAP", cell, "line", entry);
        }
    }
}

void load_reject(int32_t lump)
{
    // One bit per sector pair, rounded up to whole bytes: 10 sectors need 100 bits, so 13 bytes.
    int64_t needed = (int64_t(sector_count) * int64_t(sector_count) + 7) / 8;
    int32_t length = W_LumpLength(lump);
    if (length >= needed) {
        // A long enough lump is used as cached, under the level tag, with no copy.
        reject_matrix = static_cast<uint8_t*>(W_CacheLumpNum(lump, PU_LEVEL));
        return;
    }
    if (needed > INT32_MAX)
        I_FatalError("P_LoadMap: %s has too many sectors (%i)", current_map, sector_count);
    // The buffer has the full needed size, but only the lump's bytes are read into it; the rest is
    // filled below.
    reject_matrix = static_cast<uint8_t*>(Z_Malloc(int32_t(needed), PU_LEVEL, nullptr));
    W_ReadLump(lump, reject_matrix);

    // The bytes that followed a short lump in memory on the original platform.
    uint32_t const pad_words[4] = { uint32_t(total_sector_lines) * 4 + 24, 0, 50, 0x1D4A11 };
    uint8_t pad[16];
    for (int i = 0; i < 16; ++i)
        pad[i] = uint8_t(pad_words[i / 4] >> (8 * (i % 4)));
    int64_t missing = needed - length;
    // Up to 16 missing bytes come from this pattern. For example, 13 needed bytes from a 5-byte
    // lump leaves 8 missing, all taken from the first 8 pattern bytes.
    int64_t padded = missing < 16 ? missing : 16;
    std::memcpy(reject_matrix + length, pad, size_t(padded));
    if (missing > 16) {
        fprintf(stderr, "PadRejectArray: REJECT lump too short to pad! (%i > %i)\n", int32_t(missing), 16);
        // Every byte beyond the first 16 missing is zero, or 0xFF when -reject_pad_with_ff is
        // given.
        uint8_t fill = M_HasArg("-reject_pad_with_ff") ? 0xFF : 0x00;
        std::memset(reject_matrix + length + 16, fill, size_t(missing - 16));
    }
}

// Every walk of the tree goes down from the root; a child that leads back to a node on the way
// down would send it round for ever.
void check_node_tree()
{
    // With no nodes there is nothing to walk.
    if (node_count == 0)
        return;
    // A node is OnPath while it is on the current descent and Done once both of its children are
    // finished.
    enum : uint8_t { Unseen, OnPath, Done };
    struct Step {
        int32_t node;
        int32_t next_child;
    };
    std::vector<uint8_t> state(size_t(node_count), Unseen);
    std::vector<Step> path;
    // The root is the last node. The walk keeps an explicit stack of nodes, each with the next
    // child to visit, so a deep tree needs no recursion.
    path.push_back({ node_count - 1, 0 });
    state[size_t(node_count - 1)] = OnPath;
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next_child == 2) {
            state[size_t(step.node)] = Done;
            path.pop_back();
            continue;
        }
        // P_LoadNodes range-checked every child number, so indexing state is in bounds; a
        // subsector child ends that branch.
        uint16_t child = nodes[step.node].children[step.next_child++];
        if (child & NODE_SUBSECTOR)
            continue;
        // Reaching a node still on the path is a cycle, such as node 5 naming node 5 as a child. A
        // Done node reached again is a shared subtree and is not walked twice.
        if (state[child] == OnPath)
            I_FatalError("P_LoadMap: %s node tree has a cycle", current_map);
        if (state[child] == Unseen) {
            state[child] = OnPath;
            path.push_back({ child, 0 });
        }
    }
}

// A namespace-scope object, so every field starts zero; only its floor and ceiling heights are
// ever set.
Sector null_sector_record;

}

Sector* P_NullSector()
{
    // A function-local static is initialised once, on the first call; later calls only return the
    // record.
    static bool built = [] {
        int32_t floor = 0;
        int32_t ceiling = 0;
        // The two heights are the 4-byte values I_DosMemoryRead gives at offsets 0 and 4.
        I_DosMemoryRead(0, &floor, 4);
        I_DosMemoryRead(4, &ceiling, 4);
        null_sector_record.floor_height = floor;
        null_sector_record.ceiling_height = ceiling;
        return true;
    }();
    (void)built;
    return &null_sector_record;
}

void P_MapLumpName(int32_t episode, int32_t map, char (&name)[9])
{
    // Commercial names are two-digit and lower-case: map 7 gives "map07" and map 12 gives "map12".
    if (game_mode == GameMode::Commercial) {
        if (map < 10)
            M_Format(name, sizeof name, "map0%i", map);
        else
            M_Format(name, sizeof name, "map%i", map);
        return;
    }
    // Otherwise the name is built one character per number: episode 2, map 5 gives "E2M5".
    name[0] = 'E';
    name[1] = char('0' + episode);
    name[2] = 'M';
    name[3] = char('0' + map);
    name[4] = 0;
}

void P_LoadVertexes(int32_t lump)
{
    // Each 4-byte record holds two 16-bit map coordinates, stored here as fixed point.
    uint8_t const* data = load_records(lump, 4, &vertex_count);
    vertices = level_array<Vertex>(vertex_count);
    for (int32_t i = 0; i < vertex_count; ++i) {
        vertices[i].x = to_fixed(M_ReadI16(data + 4 * i));
        vertices[i].y = to_fixed(M_ReadI16(data + 4 * i + 2));
    }
    W_ReleaseLumpNum(lump);
}

void P_LoadSectors(int32_t lump)
{
    uint8_t const* data = load_records(lump, 26, &sector_count);
    sectors = level_array<Sector>(sector_count);
    for (int32_t i = 0; i < sector_count; ++i) {
        uint8_t const* record = data + 26 * i;
        Sector& sector = sectors[i];
        char name[9];
        // A 26-byte record holds two heights, two 8-byte flat names, then light, special and tag.
        sector.floor_height = to_fixed(M_ReadI16(record));
        sector.ceiling_height = to_fixed(M_ReadI16(record + 2));
        copy_name(record + 4, name);
        sector.floor_pic = int16_t(R_FlatNumForName(name));
        copy_name(record + 12, name);
        sector.ceiling_pic = int16_t(R_FlatNumForName(name));
        sector.light_level = M_ReadI16(record + 20);
        sector.special = M_ReadI16(record + 22);
        sector.tag = M_ReadI16(record + 24);
        sector.thing_list = nullptr;
    }
    W_ReleaseLumpNum(lump);
}

void P_LoadSides(int32_t lump)
{
    uint8_t const* data = load_records(lump, 30, &side_count);
    sides = level_array<Side>(side_count);
    for (int32_t i = 0; i < side_count; ++i) {
        uint8_t const* record = data + 30 * i;
        Side& side = sides[i];
        char name[9];
        side.texture_offset = to_fixed(M_ReadI16(record));
        side.row_offset = to_fixed(M_ReadI16(record + 2));
        copy_name(record + 4, name);
        side.top_texture = int16_t(R_TextureNumForName(name));
        copy_name(record + 12, name);
        side.bottom_texture = int16_t(R_TextureNumForName(name));
        copy_name(record + 20, name);
        side.mid_texture = int16_t(R_TextureNumForName(name));
        // The sector index is the last field. A bad index is fatal here, so every side's sector
        // pointer is valid.
        int32_t sector = M_ReadI16(record + 28);
        if (sector < 0 || sector >= sector_count)
            bad_map("SIDEDEFS", i, "sector", sector);
        side.sector = &sectors[sector];
    }
    W_ReleaseLumpNum(lump);
}

void P_LoadLines(int32_t lump)
{
    // Must run after vertices and sides are loaded, since each line points into both.
    uint8_t const* data = load_records(lump, 14, &line_count);
    lines = level_array<Line>(line_count);
    for (int32_t i = 0; i < line_count; ++i) {
        uint8_t const* record = data + 14 * i;
        Line& line = lines[i];
        int32_t start = M_ReadI16(record);
        int32_t end = M_ReadI16(record + 2);
        if (start < 0 || start >= vertex_count)
            bad_map("LINEDEFS", i, "vertex", start);
        if (end < 0 || end >= vertex_count)
            bad_map("LINEDEFS", i, "vertex", end);
        line.start_vertex = &vertices[start];
        line.end_vertex = &vertices[end];
        // The differences are taken on unsigned bits, so far-apart vertices wrap instead of
        // overflowing.
        line.dx = Fixed(uint32_t(line.end_vertex->x) - uint32_t(line.start_vertex->x));
        line.dy = Fixed(uint32_t(line.end_vertex->y) - uint32_t(line.start_vertex->y));
        line.flags = M_ReadI16(record + 4);
        line.special = M_ReadI16(record + 6);
        line.tag = M_ReadI16(record + 8);

        if (line.dx == 0)
            line.slope_type = SLOPE_VERTICAL;
        else if (line.dy == 0)
            line.slope_type = SLOPE_HORIZONTAL;
        else
            line.slope_type = Fixed_Div(line.dy, line.dx) > 0 ? SLOPE_POSITIVE : SLOPE_NEGATIVE;

        // Each box edge takes whichever end is lower or further left; for equal coordinates both
        // ends give the same value.
        bool start_left = line.start_vertex->x < line.end_vertex->x;
        line.bbox[BOX_LEFT] = start_left ? line.start_vertex->x : line.end_vertex->x;
        line.bbox[BOX_RIGHT] = start_left ? line.end_vertex->x : line.start_vertex->x;
        bool start_low = line.start_vertex->y < line.end_vertex->y;
        line.bbox[BOX_BOTTOM] = start_low ? line.start_vertex->y : line.end_vertex->y;
        line.bbox[BOX_TOP] = start_low ? line.end_vertex->y : line.start_vertex->y;

        line.side_num[0] = M_ReadU16(record + 10);
        line.side_num[1] = M_ReadU16(record + 12);
        // Every line needs its front side; the back side may be absent.
        if (line.side_num[0] >= side_count)
            bad_map("LINEDEFS", i, "front side", int16_t(line.side_num[0]));
        // NO_SIDE is 0xFFFF, so the front check rejects it whenever side_count is below that. The
        // value is printed as int16_t and shows as -1.
        if (line.side_num[1] != NO_SIDE && line.side_num[1] >= side_count)
            bad_map("LINEDEFS", i, "back side", int16_t(line.side_num[1]));
        line.front_sector = sides[line.side_num[0]].sector;
        // A line with no back side gets a null back sector.
        line.back_sector = line.side_num[1] != NO_SIDE ? sides[line.side_num[1]].sector : nullptr;
    }
    W_ReleaseLumpNum(lump);
}

void P_LoadSubsectors(int32_t lump)
{
    uint8_t const* data = load_records(lump, 4, &subsector_count);
    if (subsector_count == 0)
        bad_map("SSECTORS", 0, "count", 0);
    subsectors = level_array<Subsector>(subsector_count);
    for (int32_t i = 0; i < subsector_count; ++i) {
        // first_seg and seg_count are checked later, in P_LinkLinesToSectors, once segs are
        // loaded.
        subsectors[i].seg_count = M_ReadI16(data + 4 * i);
        subsectors[i].first_seg = M_ReadI16(data + 4 * i + 2);
    }
    W_ReleaseLumpNum(lump);
}

void P_LoadNodes(int32_t lump)
{
    // Must run after P_LoadSubsectors, because leaf children are checked against subsector_count.
    uint8_t const* data = load_records(lump, 28, &node_count);
    nodes = level_array<Node>(node_count);
    for (int32_t i = 0; i < node_count; ++i) {
        uint8_t const* record = data + 28 * i;
        Node& node = nodes[i];
        node.x = to_fixed(M_ReadI16(record));
        node.y = to_fixed(M_ReadI16(record + 2));
        node.dx = to_fixed(M_ReadI16(record + 4));
        node.dy = to_fixed(M_ReadI16(record + 6));
        for (int child = 0; child < 2; ++child) {
            for (int side = 0; side < 4; ++side)
                node.bbox[child][side] = to_fixed(M_ReadI16(record + 8 + 8 * child + 2 * side));
            node.children[child] = M_ReadU16(record + 24 + 2 * child);
            uint16_t number = node.children[child];
            // The top bit selects subsector or node and the rest is the index: 0x8003 names
            // subsector 3, and 0x0003 names node 3.
            bool leaf = number & NODE_SUBSECTOR;
            int32_t index = number & ~NODE_SUBSECTOR;
            if (leaf ? index >= subsector_count : index >= node_count)
                bad_map("NODES", i, leaf ? "subsector" : "node", index);
        }
    }
    W_ReleaseLumpNum(lump);
}

void P_LoadSegs(int32_t lump)
{
    // Must run after lines and sides, whose counts and side numbers each seg is checked against.
    uint8_t const* data = load_records(lump, 12, &seg_count);
    segs = level_array<Seg>(seg_count);
    for (int32_t i = 0; i < seg_count; ++i) {
        uint8_t const* record = data + 12 * i;
        Seg& seg = segs[i];
        int32_t start = M_ReadI16(record);
        int32_t end = M_ReadI16(record + 2);
        int32_t line_number = M_ReadI16(record + 6);
        int32_t side = M_ReadI16(record + 8);
        if (start < 0 || start >= vertex_count)
            bad_map("SEGS", i, "vertex", start);
        if (end < 0 || end >= vertex_count)
            bad_map("SEGS", i, "vertex", end);
        if (line_number < 0 || line_number >= line_count)
            bad_map("SEGS", i, "line", line_number);
        if (side != 0 && side != 1)
            bad_map("SEGS", i, "side", side);
        Line& line = lines[line_number];
        // The seg's own side must exist on its line, so side_def below is never taken from
        // NO_SIDE.
        if (line.side_num[side] == NO_SIDE)
            bad_map("SEGS", i, "missing side of line", line_number);

        seg.start_vertex = &vertices[start];
        seg.end_vertex = &vertices[end];
        // The 16-bit angle becomes the top half of the 32-bit Angle: 0x4000 gives 0x40000000.
        seg.angle = Angle(uint32_t(uint16_t(M_ReadI16(record + 4))) << 16);
        seg.offset = to_fixed(M_ReadI16(record + 10));
        seg.line_def = &line;
        seg.side_def = &sides[line.side_num[side]];
        seg.front_sector = seg.side_def->sector;
        if (line.flags & LINE_TWO_SIDED) {
            uint16_t other = line.side_num[side ^ 1];
            // Read as signed, as the file stores it: "none" and out-of-range both fall back.
            int32_t other_number = int16_t(other);
            // For example, 0xFFFF reads as -1 and gets P_NullSector().
            seg.back_sector = other_number < 0 || other_number >= side_count ? P_NullSector() : sides[other].sector;
        } else {
            // Without the two-sided flag the seg gets no back sector, whatever side numbers its
            // line holds.
            seg.back_sector = nullptr;
        }
    }
    W_ReleaseLumpNum(lump);
}

void P_LinkLinesToSectors()
{
    for (int32_t i = 0; i < subsector_count; ++i) {
        Subsector& subsector = subsectors[i];
        int32_t first = subsector.first_seg;
        // Both signed fields must be non-negative and the run must end inside segs. A first seg of
        // 10 with 5 segs needs seg_count of at least 15. The message reports the first seg even
        // when the count is at fault.
        if (first < 0 || first >= seg_count || int32_t(subsector.seg_count) < 0 || first + subsector.seg_count > seg_count)
            bad_map("SSECTORS", i, "first seg", first);
        // A subsector's sector is taken from its first seg's side.
        subsector.sector = segs[first].side_def->sector;
    }

    total_sector_lines = 0;
    // The first pass counts each sector's lines upward from the zero level_array gave. A line with
    // the same sector on both sides is counted once.
    for (int32_t i = 0; i < line_count; ++i) {
        Line& line = lines[i];
        ++line.front_sector->line_count;
        ++total_sector_lines;
        if (line.back_sector && line.back_sector != line.front_sector) {
            ++line.back_sector->line_count;
            ++total_sector_lines;
        }
    }

    // One shared array is cut into consecutive per-sector slices. If sector 0 has 3 lines and
    // sector 1 has 2, they get entries 0 to 2 and 3 to 4. Counts are reset so the next pass can
    // use them as fill positions.
    Line** references = level_array<Line*>(total_sector_lines);
    for (int32_t i = 0; i < sector_count; ++i) {
        sectors[i].lines = references;
        references += sectors[i].line_count;
        sectors[i].line_count = 0;
    }
    // The second pass fills the slices in line order, which leaves each count back at its
    // first-pass value.
    for (int32_t i = 0; i < line_count; ++i) {
        Line& line = lines[i];
        line.front_sector->lines[line.front_sector->line_count++] = &line;
        if (line.back_sector && line.back_sector != line.front_sector)
            line.back_sector->lines[line.back_sector->line_count++] = &line;
    }

    for (int32_t i = 0; i < sector_count; ++i) {
        Sector& sector = sectors[i];
        // The box starts inverted, so the first vertex sets every side.
        Fixed box[4] = { INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN };
        for (int32_t j = 0; j < sector.line_count; ++j) {
            for (Vertex const* vertex : { sector.lines[j]->start_vertex, sector.lines[j]->end_vertex }) {
                box[BOX_LEFT] = vertex->x < box[BOX_LEFT] ? vertex->x : box[BOX_LEFT];
                box[BOX_RIGHT] = vertex->x > box[BOX_RIGHT] ? vertex->x : box[BOX_RIGHT];
                box[BOX_BOTTOM] = vertex->y < box[BOX_BOTTOM] ? vertex->y : box[BOX_BOTTOM];
                box[BOX_TOP] = vertex->y > box[BOX_TOP] ? vertex->y : box[BOX_TOP];
            }
        }
        // The midpoint is taken in 64 bits, so a box spanning most of the range does not overflow.
        sector.sound_origin.x = Fixed((int64_t(box[BOX_RIGHT]) + box[BOX_LEFT]) / 2);
        sector.sound_origin.y = Fixed((int64_t(box[BOX_TOP]) + box[BOX_BOTTOM]) / 2);

        // Each edge is widened by max_radius, converted to a cell, then clamped to the grid. With
        // the origin at 0, a box from x 200 to 300 gives left (200-32)/128 = 1 and right
        // (300+32)/128 = 2.
        auto cell = [](int64_t offset) { return int32_t(offset >> block_shift); };
        int32_t top = cell(int64_t(box[BOX_TOP]) - block_map_origin_y + max_radius);
        int32_t bottom = cell(int64_t(box[BOX_BOTTOM]) - block_map_origin_y - max_radius);
        int32_t right = cell(int64_t(box[BOX_RIGHT]) - block_map_origin_x + max_radius);
        int32_t left = cell(int64_t(box[BOX_LEFT]) - block_map_origin_x - max_radius);
        sector.block_box[BOX_TOP] = top >= block_map_rows ? block_map_rows - 1 : top;
        sector.block_box[BOX_BOTTOM] = bottom < 0 ? 0 : bottom;
        sector.block_box[BOX_RIGHT] = right >= block_map_columns ? block_map_columns - 1 : right;
        sector.block_box[BOX_LEFT] = left < 0 ? 0 : left;
    }
}

void P_LoadThings(int32_t lump)
{
    int32_t count = 0;
    // Records are not kept. Each one is decoded into a local copy and passed to P_SpawnMapThing.
    uint8_t const* data = load_records(lump, 10, &count);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t const* record = data + 10 * i;
        MapThing thing { M_ReadI16(record), M_ReadI16(record + 2), M_ReadI16(record + 4), M_ReadI16(record + 6),
            M_ReadI16(record + 8) };
        // Returning here skips that thing and every later one; the lump is released on both exits.
        if (game_mode != GameMode::Commercial) {
            // The second game's monsters end the list in the first game.
            switch (thing.type) {
            case 64: case 65: case 66: case 67: case 68: case 69: case 71: case 84: case 88: case 89:
                W_ReleaseLumpNum(lump);
                return;
            }
        }
        P_SpawnMapThing(&thing);
    }
    W_ReleaseLumpNum(lump);
}

void P_LoadMap(int32_t episode, int32_t map, int32_t, int32_t)
{
    // Level totals and every player's tallies restart at zero, and par time defaults to 180.
    level_summary.max_frags = 0;
    level_summary.par_time = 180;
    total_kills = total_items = total_secrets = 0;
    for (Player& player : players)
        player.kill_count = player.item_count = player.secret_count = 0;
    // The mark that the level has not run a tic yet.
    players[console_player].view_z = 1;

    // The old level goes first and the rover back to the bottom of the zone, so the level's
    // music and then the new level pack in from there, purging caches on the way, instead of
    // starting wherever the last level left the rover: the free memory stays in one piece for
    // a large map's arrays. Stopping the channels reads nothing of the old level.
    Z_FreeTagRange(PU_LEVEL, PU_PURGELEVEL - 1);
    // Nothing may reach into the freed level: a player the new map gives no body is then
    // caught below instead of played through the old one.
    for (Player& player : players)
        player.thing = nullptr;
    Z_RewindRover();
    S_StartLevelSound();
    P_ThinkerListClear();

    P_MapLumpName(episode, map, current_map);
    // The map's lumps follow its marker in a fixed order: things +1, lines +2, sides +3, vertexes
    // +4, segs +5, subsectors +6, nodes +7, sectors +8, reject +9, blockmap +10.
    int32_t marker = W_GetNumForName(current_map);
    level_time = 0;
    // The sum is taken in 64 bits; a marker within ten lumps of the end is fatal.
    if (int64_t(marker) + 10 >= int64_t(lump_count))
        I_FatalError("P_LoadMap: %s is missing some of its lumps", current_map);

    // Order matters here. Sides need sectors, and lines need vertices and sides. check_block_map
    // needs line_count, nodes need subsector_count, and segs need lines and sides. Linking needs
    // segs and subsectors, and reject needs sector_count and total_sector_lines.
    load_block_map(marker + 10);
    P_LoadVertexes(marker + 4);
    P_LoadSectors(marker + 8);
    P_LoadSides(marker + 3);
    P_LoadLines(marker + 2);
    check_block_map();
    P_LoadSubsectors(marker + 6);
    P_LoadNodes(marker + 7);
    check_node_tree();
    P_LoadSegs(marker + 5);
    P_LinkLinesToSectors();
    load_reject(marker + 9);

    // Things spawn only onto the finished level, with the deathmatch start count reset to zero.
    G_ClearBodyQueue();
    deathmatch_start_count = 0;
    P_LoadThings(marker + 1);

    // In deathmatch, every player in the game gets a body through G_SpawnDeathmatchPlayer, after
    // all things are loaded.
    if (deathmatch_mode) {
        for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
            if (player_in_game[i])
                G_SpawnDeathmatchPlayer(i);
        }
    }

    // For example, a two-player game on a map with only player 1's start stops with "has no player
    // 2 start".
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (player_in_game[i] && !players[i].thing)
            I_FatalError("P_LoadMap: %s has no player %i start", current_map, i + 1);
    }

    P_CollectSpawnTargets();
    // Setting head and tail equal empties the item respawn queue.
    item_respawn_head = item_respawn_tail = 0;
    P_SpecialsLevelStart();
    if (precache_level)
        R_PreloadLevelGraphics();
}

}
