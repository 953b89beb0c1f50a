/*
 * Loads the renderer's texture, flat, sprite and colormap tables from the WAD and answers texture
 * column queries while drawing. R_InitTextures reads PNAMES and the TEXTURE directories into
 * Texture records. R_GenerateLookup then gives each column either one patch lump with a byte
 * offset into it, or a slot in the texture's composite block. R_TextureColumn builds that block
 * with R_BuildComposite the first time a composed column is asked for. Name lookups go through a
 * hash chained by Texture::hash_next, and R_PreloadLevelGraphics caches the lumps a level uses.
 */
#include "doom/engine/render/r_data.h"

#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_level.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/r_things.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_bytes.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <algorithm>
#include <cstring>

namespace vorla::doom::engine {

int32_t texture_count = 0;
Texture** textures = nullptr;
// Each of these tables has texture_count entries, one per texture, and each entry points at an
// array of texture->width columns.
int32_t** texture_column_lump = nullptr;
uint32_t** texture_column_offset = nullptr;
uint8_t** texture_composite = nullptr;
int32_t* texture_composite_size = nullptr;
int32_t* texture_width_mask = nullptr;
Fixed* texture_height = nullptr;
// This table has texture_count + 1 entries and starts as the identity, so every number maps to
// itself until an animation changes it.
int32_t* texture_translation = nullptr;

int32_t first_flat = 0;
int32_t flat_count = 0;
// Like texture_translation, this has flat_count + 1 entries and starts as the identity.
int32_t* flat_translation = nullptr;

int32_t first_sprite_lump = 0;
int32_t last_sprite_lump = 0;
int32_t sprite_lump_count = 0;
Fixed* sprite_width = nullptr;
Fixed* sprite_left_offset = nullptr;
Fixed* sprite_top_offset = nullptr;

uint8_t const* colormaps = nullptr;
int32_t colormap_count = 0;

int32_t sky_flat = 0;
int32_t sky_texture = 0;
Fixed sky_texture_mid = 0;

namespace {

// The texture hash: one chain per bucket, texture_count buckets.
Texture** texture_hash = nullptr;

// Columns copied out of a patch whose lump ends before the drawers' read depth; a few in
// turn, since one wall column asks for up to three textures before drawing.
uint8_t column_copies[4][COLUMN_READ_DEPTH];
// Cycles 0, 1, 2, 3, so a copy stays intact through the next three calls to R_TextureColumn.
int32_t next_column_copy = 0;

template<class T>
T* static_array(int64_t count)
{
    // The byte count is computed in 64 bits before it is narrowed to the int32_t that Z_Malloc
    // takes.
    return static_cast<T*>(Z_Malloc(int32_t(count * int64_t(sizeof(T))), PU_STATIC, nullptr));
}

void print_dot() { printf("."); }

// A texture name for messages: at most 8 characters.
struct ShortName {
    explicit ShortName(char const* name)
    {
        // Always copies 8 bytes, so name must point at an 8-byte field such as Texture::name.
        std::memcpy(text, name, 8);
        text[8] = 0;
    }
    char text[9];
};

// The patch lump of a texture, checked to hold a header.
Patch const* load_texture_patch(int32_t texture, int32_t lump)
{
    // Only the header is checked here; column offsets are checked when V_PatchColumn reads them.
    if (W_LumpLength(lump) < int32_t(sizeof(Patch)))
        I_FatalError("R_GenerateLookup: bad patch in texture %s", ShortName(textures[texture]->name).text);
    return static_cast<Patch const*>(W_CacheLumpNum(lump, PU_CACHE));
}

// Reads one TEXTUREn directory entry into a new Texture.
Texture* read_texture(uint8_t const* lump, int32_t length, int32_t offset, int32_t const* patch_lumps,
    int32_t patch_name_count)
{
    // An entry is a 22-byte header followed by 10-byte patch records: the name is at 0, the width
    // at 12, the height at 14 and the patch count at 20. For example, offset 100 with 2 patches
    // needs 100 + 22 + 20 = 142 bytes.
    if (offset < 0 || offset > length || int64_t(offset) + 22 > length)
        I_FatalError("R_InitTextures: bad texture directory");
    uint8_t const* entry = lump + offset;
    int16_t patch_count = M_ReadI16(entry + 20);
    if (patch_count < 0 || int64_t(offset) + 22 + 10 * int64_t(patch_count) > length)
        I_FatalError("R_InitTextures: bad texture directory");

    // One block holds the Texture and, right after it, its patch array, which the next lines point
    // patches at.
    auto* texture = static_cast<Texture*>(
        Z_Malloc(int32_t(sizeof(Texture) + sizeof(TexturePatch) * size_t(patch_count)), PU_STATIC, nullptr));
    std::memcpy(texture->name, entry, 8);
    texture->width = M_ReadI16(entry + 12);
    texture->height = M_ReadI16(entry + 14);
    texture->patch_count = patch_count;
    texture->patches = reinterpret_cast<TexturePatch*>(texture + 1);
    texture->hash_next = nullptr;
    if (texture->width <= 0 || texture->height <= 0)
        I_FatalError("R_InitTextures: bad size in texture %s", ShortName(texture->name).text);
    for (int32_t j = 0; j < patch_count; ++j) {
        uint8_t const* record = entry + 22 + 10 * j;
        TexturePatch& patch = texture->patches[j];
        patch.origin_x = M_ReadI16(record);
        patch.origin_y = M_ReadI16(record + 2);
        int16_t number = M_ReadI16(record + 4);
        // A patch number outside PNAMES and a PNAMES name with no lump in the WAD both end up as
        // -1 and are fatal.
        patch.lump = number >= 0 && number < patch_name_count ? patch_lumps[number] : -1;
        if (patch.lump < 0)
            I_FatalError("R_InitTextures: Missing patch in texture %s", ShortName(texture->name).text);
    }
    return texture;
}

}

void R_InitTextures()
{
    // Patch names to lumps.
    int32_t names_lump = W_GetNumForName("PNAMES");
    int32_t names_length = W_LumpLength(names_lump);
    auto const* names = static_cast<uint8_t const*>(W_CacheLumpNum(names_lump, PU_STATIC));
    // PNAMES is a 32-bit count followed by 8-byte names; a count of 350 needs 4 + 2800 = 2804
    // bytes.
    int32_t patch_name_count = names_length >= 4 ? M_ReadI32(names) : -1;
    if (patch_name_count < 0 || 4 + 8 * int64_t(patch_name_count) > names_length)
        I_FatalError("R_InitTextures: bad PNAMES");
    int32_t* patch_lumps = static_array<int32_t>(patch_name_count);
    for (int32_t i = 0; i < patch_name_count; ++i) {
        char name[9] = {};
        std::memcpy(name, names + 4 + 8 * i, 8);
        patch_lumps[i] = W_FindLump(name);
    }
    W_ReleaseLumpNum(names_lump);

    // TEXTURE1 must exist, while TEXTURE2 is optional because W_FindLump gives a negative number
    // when the lump is absent. Each directory is a 32-bit count followed by that many 32-bit entry
    // offsets.
    int32_t lumps[2] = { W_GetNumForName("TEXTURE1"), W_FindLump("TEXTURE2") };
    uint8_t const* directories[2] = {};
    int32_t lengths[2] = {};
    int32_t counts[2] = {};
    for (int k = 0; k < 2; ++k) {
        if (lumps[k] < 0)
            continue;
        lengths[k] = W_LumpLength(lumps[k]);
        directories[k] = static_cast<uint8_t const*>(W_CacheLumpNum(lumps[k], PU_STATIC));
        counts[k] = lengths[k] >= 4 ? M_ReadI32(directories[k]) : -1;
        if (counts[k] < 0 || 4 + 4 * int64_t(counts[k]) > lengths[k])
            I_FatalError("R_InitTextures: bad texture directory");
    }
    // Texture numbers must fit in int16_t.
    if (int64_t(counts[0]) + counts[1] > INT16_MAX)
        I_FatalError("R_InitTextures: bad texture directory");
    texture_count = counts[0] + counts[1];

    textures = static_array<Texture*>(texture_count);
    texture_column_lump = static_array<int32_t*>(texture_count);
    texture_column_offset = static_array<uint32_t*>(texture_count);
    texture_composite = static_array<uint8_t*>(texture_count);
    texture_composite_size = static_array<int32_t>(texture_count);
    texture_width_mask = static_array<int32_t>(texture_count);
    texture_height = static_array<Fixed>(texture_count);

    for (int32_t i = 0; i < texture_count; ++i) {
        if (i % 64 == 0)
            print_dot();
        // TEXTURE2 numbers continue after TEXTURE1's. With counts 125 and 40, texture 130 is entry
        // 5 of TEXTURE2.
        int k = i < counts[0] ? 0 : 1;
        int32_t entry = k == 0 ? i : i - counts[0];
        int32_t offset = M_ReadI32(directories[k] + 4 + 4 * entry);
        Texture* texture = read_texture(directories[k], lengths[k], offset, patch_lumps, patch_name_count);
        textures[i] = texture;
        texture_column_lump[i] = static_array<int32_t>(texture->width);
        texture_column_offset[i] = static_array<uint32_t>(texture->width);
        // Width 96 gives mask 64, stored as 63, so column 70 wraps to column 6; width 256 gives
        // 255.
        int32_t mask = 1;
        while (mask * 2 <= texture->width)
            mask <<= 1;
        texture_width_mask[i] = mask - 1;
        texture_height[i] = Fixed(texture->height) << FIXED_BITS;
    }

    // Each Texture now holds its own lump numbers, so the PNAMES lookup is no longer needed.
    Z_Free(patch_lumps);
    for (int k = 0; k < 2; ++k) {
        if (lumps[k] >= 0)
            W_ReleaseLumpNum(lumps[k]);
    }

    // The lookups run only after every texture is read, because they index all the column tables.
    for (int32_t i = 0; i < texture_count; ++i)
        R_GenerateLookup(i);

    texture_translation = static_array<int32_t>(int64_t(texture_count) + 1);
    for (int32_t i = 0; i <= texture_count; ++i)
        texture_translation[i] = i;

    // Appended at the end of each chain, so the first definition of a name wins.
    texture_hash = static_array<Texture*>(std::max(texture_count, 1));
    std::fill_n(texture_hash, std::max(texture_count, 1), nullptr);
    for (int32_t i = 0; i < texture_count; ++i) {
        Texture* texture = textures[i];
        texture->index = i;
        char name[9] = {};
        std::memcpy(name, texture->name, 8);
        // The bucket is the hash modulo texture_count, the same modulus R_FindTextureNumber uses.
        // The loop does not run when there are no textures, which avoids a modulus of zero.
        Texture** link = &texture_hash[W_LumpNameHash(name) % uint32_t(texture_count)];
        while (*link)
            link = &(*link)->hash_next;
        *link = texture;
    }
}

// Counts the patches that cover each column. A column covered by one patch points straight into
// that patch's lump; a column covered by several is given a height-sized slot in the composite
// block. The block itself is left unbuilt.
void R_GenerateLookup(int32_t t)
{
    Texture const* texture = textures[t];
    int32_t* column_lump = texture_column_lump[t];
    uint32_t* column_offset = texture_column_offset[t];
    texture_composite[t] = nullptr;
    texture_composite_size[t] = 0;

    // Zone scratch: the count fits the static-tag lifetime of this call only.
    auto* patch_count = static_cast<uint8_t*>(Z_Malloc(texture->width, PU_STATIC, nullptr));
    std::memset(patch_count, 0, size_t(texture->width));
    std::fill_n(column_lump, texture->width, COLUMN_EMPTY);
    std::fill_n(column_offset, texture->width, 0u);

    for (int32_t j = 0; j < texture->patch_count; ++j) {
        TexturePatch const& placed = texture->patches[j];
        Patch const* patch = load_texture_patch(t, placed.lump);
        int32_t x1 = placed.origin_x;
        int32_t x2 = x1 + patch->width;
        // Only the part of the patch inside the texture counts; a patch at origin_x -10 that is 40
        // wide covers columns 0 to 29.
        for (int32_t x = std::max(x1, 0); x < std::min<int32_t>(x2, texture->width); ++x) {
            uint8_t const* posts = V_PatchColumn(patch, x - x1);
            if (!posts)
                I_FatalError("R_GenerateLookup: bad patch in texture %s", ShortName(texture->name).text);
            patch_count[x] = uint8_t(patch_count[x] + 1);
            column_lump[x] = placed.lump;
            // The offset points at the first texel of the column's first post, past its header;
            // R_TextureColumnPosts subtracts the header again.
            column_offset[x] = uint32_t(posts - reinterpret_cast<uint8_t const*>(patch)) + POST_HEADER;
        }
    }

    for (int32_t x = 0; x < texture->width; ++x) {
        if (patch_count[x] == 0) {
            printf("R_GenerateLookup: column without a patch (%s)\n", ShortName(texture->name).text);
            break;
        }
        // Composed columns get consecutive slots. With height 128 and columns 3 and 5 composed,
        // their offsets are 0 and 128 and the block size is 256.
        if (patch_count[x] > 1) {
            column_lump[x] = COLUMN_COMPOSED;
            column_offset[x] = uint32_t(texture_composite_size[t]);
            // Offsets are kept within 64 KiB, so a slot must end at or before 0x10000.
            if (texture_composite_size[t] > 0x10000 - texture->height)
                I_FatalError("R_GenerateLookup: texture %i is >64k", t);
            texture_composite_size[t] += texture->height;
        }
    }
    Z_Free(patch_count);
}

// Draws every patch's posts into the composed columns, in patch order, so a later patch overwrites
// an earlier one where they overlap. Each post is clipped to rows 0 through height - 1.
void R_BuildComposite(int32_t t)
{
    Texture const* texture = textures[t];
    int32_t size = texture_composite_size[t];
    // Zeroed, with the read depth past the last column, so reads below a short column never
    // leave the block.
    auto* block = static_cast<uint8_t*>(Z_Malloc(size + COLUMN_READ_DEPTH, PU_STATIC,
        reinterpret_cast<void**>(&texture_composite[t])));
    std::memset(block, 0, size_t(size + COLUMN_READ_DEPTH));

    for (int32_t j = 0; j < texture->patch_count; ++j) {
        TexturePatch const& placed = texture->patches[j];
        Patch const* patch = load_texture_patch(t, placed.lump);
        uint8_t const* limit = V_PatchLimit(patch);
        int32_t x1 = placed.origin_x;
        int32_t x2 = x1 + patch->width;
        for (int32_t x = std::max(x1, 0); x < std::min<int32_t>(x2, texture->width); ++x) {
            if (texture_column_lump[t][x] != COLUMN_COMPOSED)
                continue;
            uint8_t* column = block + texture_column_offset[t][x];
            uint8_t const* post = V_PatchColumn(patch, x - x1);
            for (;;) {
                // Each post header is checked against the patch's end before it is read.
                if (!post || !V_PostFits(post, limit))
                    I_FatalError("R_GenerateLookup: bad patch in texture %s", ShortName(texture->name).text);
                if (post[0] == POST_END)
                    break;
                int32_t position = placed.origin_y + post[0];
                int32_t count = post[1];
                int32_t skip = 0;
                // A post above the top is cut. With origin_y -3, a post starting at row 1 that is
                // 5 long begins at -2: it skips 2 bytes, keeps 3 and starts at row 0.
                if (position < 0) {
                    skip = -position;
                    count += position;
                    position = 0;
                }
                if (position + count > texture->height)
                    count = texture->height - position;
                if (count > 0)
                    std::memcpy(column + position, post + POST_HEADER + skip, size_t(count));
                // Steps over this post's data and overhead to reach the next header.
                post += post[1] + POST_OVERHEAD;
            }
        }
    }
    // Purgeable from now on: the owner slot is cleared and the next use builds it again.
    Z_ChangeTag(block, PU_CACHE, "r_data", __LINE__);
}

// Wraps the column number first, then returns one of three things: null for an empty column, the
// composite slot for a composed column (building the block if it is absent), or the bytes in the
// patch lump.
uint8_t const* R_TextureColumn(int32_t t, int32_t column)
{
    column &= texture_width_mask[t];
    int32_t lump = texture_column_lump[t][column];
    uint32_t offset = texture_column_offset[t][column];
    if (lump == COLUMN_EMPTY)
        return nullptr;
    if (lump == COLUMN_COMPOSED) {
        if (!texture_composite[t])
            R_BuildComposite(t);
        return texture_composite[t] + offset;
    }
    auto const* bytes = static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_CACHE)) + offset;
    // A negative value, meaning an offset past the lump's end, copies nothing and leaves the copy
    // all zeros.
    int32_t available = lump_info[lump].size - int32_t(offset);
    if (available >= COLUMN_READ_DEPTH)
        return bytes;
    // The lump ends within the read depth: hand out a zero-filled copy instead.
    uint8_t* copy = column_copies[next_column_copy];
    next_column_copy = (next_column_copy + 1) % 4;
    std::memset(copy, 0, COLUMN_READ_DEPTH);
    std::memcpy(copy, bytes, size_t(std::max(available, 0)));
    return copy;
}

// For a single-patch column this steps back from the stored offset to the post header and sets
// limit to the patch's end. An empty column gets a static list holding only the end marker.
uint8_t const* R_TextureColumnPosts(int32_t t, int32_t column, uint8_t const** limit)
{
    column &= texture_width_mask[t];
    int32_t lump = texture_column_lump[t][column];
    if (lump == COLUMN_EMPTY) {
        static constexpr uint8_t no_posts[] = { POST_END };
        *limit = no_posts + sizeof no_posts;
        return no_posts;
    }
    if (lump == COLUMN_COMPOSED)
        return nullptr;
    auto const* patch = static_cast<Patch const*>(W_CacheLumpNum(lump, PU_CACHE));
    *limit = V_PatchLimit(patch);
    return reinterpret_cast<uint8_t const*>(patch) + texture_column_offset[t][column] - POST_HEADER;
}

// Sprite lumps lie strictly between the S_START and S_END markers. Each one is cached only to read
// its header, and the sizes are stored in fixed point.
void R_LoadSpriteLumps()
{
    first_sprite_lump = W_GetNumForName("S_START") + 1;
    last_sprite_lump = W_GetNumForName("S_END") - 1;
    sprite_lump_count = std::max(last_sprite_lump - first_sprite_lump + 1, 0);
    sprite_width = static_array<Fixed>(sprite_lump_count);
    sprite_left_offset = static_array<Fixed>(sprite_lump_count);
    sprite_top_offset = static_array<Fixed>(sprite_lump_count);
    for (int32_t i = 0; i < sprite_lump_count; ++i) {
        if (i % 64 == 0)
            print_dot();
        Patch const* patch = V_CachePatch(first_sprite_lump + i, PU_CACHE);
        sprite_width[i] = Fixed(patch->width) << FIXED_BITS;
        sprite_left_offset[i] = Fixed(patch->leftoffset) << FIXED_BITS;
        sprite_top_offset[i] = Fixed(patch->topoffset) << FIXED_BITS;
    }
}

void R_LoadRenderData()
{
    R_InitTextures();
    print_dot();
    // Flats lie strictly between the markers. With F_START at 1000 and F_END at 1050, first_flat
    // is 1001 and flat_count is 49.
    first_flat = W_GetNumForName("F_START") + 1;
    flat_count = std::max(W_GetNumForName("F_END") - 1 - first_flat + 1, 0);
    flat_translation = static_array<int32_t>(int64_t(flat_count) + 1);
    for (int32_t i = 0; i <= flat_count; ++i)
        flat_translation[i] = i;
    print_dot();
    R_LoadSpriteLumps();
    // Caching every patch and sprite carried the rover to the zone's far end; the blocks the
    // start-up keeps from here on pack in after the texture tables instead, so a level finds
    // the rest of the zone in one piece.
    Z_RewindRover();
    print_dot();
    int32_t lump = W_GetNumForName("COLORMAP");
    // Each colormap is 256 bytes; any remainder of the lump is ignored.
    colormap_count = W_LumpLength(lump) / 256;
    // The lights and the fuzz effect need the first 32.
    if (colormap_count < COLORMAP_LIGHTS)
        I_FatalError("R_LoadRenderData: COLORMAP is too short");
    // The colormaps stay cached for the rest of the run, since the drawers read them on every
    // frame.
    colormaps = static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_STATIC));
}

// The sky's middle hangs 100 units up, in fixed point.
void R_InitSky() { sky_texture_mid = 100 * FIXED_ONE; }

int32_t R_FindTextureNumber(char const* name)
{
    // A name starting with '-' means no texture and maps to 0 without a lookup.
    if (name[0] == '-')
        return 0;
    // With no textures there is no hash to search.
    if (texture_count == 0)
        return -1;
    for (Texture* texture = texture_hash[W_LumpNameHash(name) % uint32_t(texture_count)]; texture;
        texture = texture->hash_next) {
        // Names are compared without regard to case, up to 8 characters.
        if (strncasecmp(texture->name, name, 8) == 0)
            return texture->index;
    }
    return -1;
}

int32_t R_TextureNumForName(char const* name)
{
    int32_t number = R_FindTextureNumber(name);
    if (number == -1)
        I_FatalError("R_TextureNumForName: %s not found", name);
    return number;
}

int32_t R_FlatNumForName(char const* name)
{
    int32_t lump = W_FindLump(name);
    // The name is shortened to at most 8 characters for the messages, since a lump name need not
    // end with a NUL.
    char shown[9] = {};
    for (int i = 0; i < 8 && name[i]; ++i)
        shown[i] = name[i];
    if (lump == -1)
        I_FatalError("R_FlatNumForName: %s not found", shown);
    // Every flat number indexes the flat tables; a lump outside the range has no entry.
    if (lump < first_flat || lump >= first_flat + flat_count)
        I_FatalError("R_FlatNumForName: %s is not a flat", shown);
    return lump - first_flat;
}

// Does nothing during demo playback. Otherwise it marks the flats used by sector floors and
// ceilings, the textures on every side plus the sky, and the sprites of map objects, then caches
// their lumps. Numbers out of range are skipped.
void R_PreloadLevelGraphics()
{
    if (demo_playback)
        return;

    auto* flat_marks = static_cast<uint8_t*>(Z_Malloc(std::max(flat_count, 1), PU_STATIC, nullptr));
    std::memset(flat_marks, 0, size_t(std::max(flat_count, 1)));
    for (int32_t i = 0; i < sector_count; ++i) {
        for (int32_t flat : { int32_t(sectors[i].floor_pic), int32_t(sectors[i].ceiling_pic) }) {
            if (flat >= 0 && flat < flat_count)
                flat_marks[flat] = 1;
        }
    }
    for (int32_t i = 0; i < flat_count; ++i) {
        if (flat_marks[i])
            W_CacheLumpNum(first_flat + i, PU_CACHE);
    }
    Z_Free(flat_marks);

    auto* texture_marks = static_cast<uint8_t*>(Z_Malloc(std::max(texture_count, 1), PU_STATIC, nullptr));
    std::memset(texture_marks, 0, size_t(std::max(texture_count, 1)));
    auto mark_texture = [&](int32_t texture) {
        if (texture >= 0 && texture < texture_count)
            texture_marks[texture] = 1;
    };
    for (int32_t i = 0; i < side_count; ++i) {
        mark_texture(sides[i].top_texture);
        mark_texture(sides[i].mid_texture);
        mark_texture(sides[i].bottom_texture);
    }
    mark_texture(sky_texture);
    for (int32_t i = 0; i < texture_count; ++i) {
        if (!texture_marks[i])
            continue;
        // A texture is drawn from its patches, so caching it means caching each patch lump.
        for (int32_t j = 0; j < textures[i]->patch_count; ++j)
            W_CacheLumpNum(textures[i]->patches[j].lump, PU_CACHE);
    }
    Z_Free(texture_marks);

    auto* sprite_marks = static_cast<uint8_t*>(Z_Malloc(std::max(sprite_count, 1), PU_STATIC, nullptr));
    std::memset(sprite_marks, 0, size_t(std::max(sprite_count, 1)));
    for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next) {
        if (!P_IsMapObject(thinker))
            continue;
        int32_t sprite = P_AsMapObject(thinker)->sprite;
        if (sprite >= 0 && sprite < sprite_count)
            sprite_marks[sprite] = 1;
    }
    for (int32_t i = 0; i < sprite_count; ++i) {
        if (!sprite_marks[i])
            continue;
        for (int32_t frame = 0; frame < sprites[i].frame_count; ++frame) {
            // Caches every lump listed for each frame, covering all of its rotations.
            for (int32_t lump : sprites[i].frames[frame].lump)
                W_CacheLumpNum(first_sprite_lump + lump, PU_CACHE);
        }
    }
    Z_Free(sprite_marks);
}

}
