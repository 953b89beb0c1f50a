/*
 * Packs every writable memory file into one byte blob and unpacks a blob back into writable files;
 * static files registered by the host are left out both ways.
 */
#include "doom/engine/system/mf_blob.h"

#include "doom/engine/system/m_bytes.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/rt_string.h"

#include <cstring>

namespace vorla::doom::engine {

namespace {

constexpr uint8_t magic[4] = { 'V', 'D', 'S', '1' };

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

}

void MF_PackBlob(std::vector<uint8_t>& blob)
{
    blob.assign(magic, magic + 4);
    // The count comes from the same static_data test the loop uses, so it matches the number of
    // records written.
    put_u32(blob, MF_CountWritable());
    for (MemFile* file = mf_files; file; file = file->next) {
        if (file->static_data)
            continue;
        auto name_length = uint8_t(strlen(file->name));
        // A record holds at most 4 GiB of data; a larger file could not be stored at all.
        auto data_length = uint32_t(file->length > UINT32_MAX ? UINT32_MAX : file->length);
        blob.push_back(name_length);
        blob.insert(blob.end(), file->name, file->name + name_length);
        put_u32(blob, data_length);
        if (data_length)
            blob.insert(blob.end(), file->owned, file->owned + data_length);
    }
}

bool MF_UnpackBlob(std::span<uint8_t const> bytes)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), magic, 4) != 0)
        return false;
    uint32_t count = M_ReadU32(bytes.data() + 4);
    uint64_t size = bytes.size();
    uint64_t pos = 8;
    // Bounds are checked in 64 bits, so a length near 4 GiB cannot wrap past the end; a record at
    // 8 with a 6-byte name has its data length at 15 and its data at 19.
    for (uint32_t record = 0; record < count; ++record) {
        if (pos >= size)
            return false;
        uint64_t name_length = bytes[pos];
        if (pos + 1 + name_length + 4 > size)
            return false;
        uint64_t data_length = M_ReadU32(bytes.data() + pos + 1 + name_length);
        uint64_t data_at = pos + 5 + name_length;
        if (data_at + data_length > size)
            return false;
        char const* stored = reinterpret_cast<char const*>(bytes.data() + pos + 1);
        // A name holding a zero byte is skipped, but its data is still stepped over; bytes after
        // the last counted record are ignored.
        if (!std::memchr(stored, 0, name_length)) {
            char name[256];
            std::memcpy(name, stored, name_length);
            name[name_length] = 0;
            MF_WriteFile(name, bytes.data() + data_at, data_length);
        }
        pos = data_at + data_length;
    }
    return true;
}

}
