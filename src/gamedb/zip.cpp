#include "gamedb/zip.h"
#include "gamedb/detect.h"
#include "gamedb/text.h"
#include "gamedb/titles.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <zlib.h>

namespace vorla::gamedb {

static constexpr uint32_t local_header_signature = 0x04034B50;
static constexpr uint32_t central_header_signature = 0x02014B50;
static constexpr uint32_t end_record_signature = 0x06054B50;
static constexpr uint64_t end_record_size = 22;
static constexpr uint64_t central_header_size = 46;
static constexpr uint64_t local_header_size = 30;
// The longest file name a file system holds. An entry's name becomes the game's title, which
// is wrapped to fit on every frame: a longer one is no file anyone kept.
static constexpr size_t longest_file_name = 255;

// Little-endian fields; a field that would lie past the end reads as 0.
static uint64_t read_le(std::span<uint8_t const> data, uint64_t at, int width)
{
    if (at > data.size() || data.size() - at < uint64_t(width))
        return 0;
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | data[at + uint64_t(i)];
    return value;
}
static uint64_t u16(std::span<uint8_t const> data, uint64_t at) { return read_le(data, at, 2); }
static uint64_t u32(std::span<uint8_t const> data, uint64_t at) { return read_le(data, at, 4); }

std::optional<uint64_t> find_eocd(std::span<uint8_t const> archive)
{
    if (archive.size() < end_record_size)
        return std::nullopt;
    constexpr uint64_t most_positions = end_record_size + 65535;
    uint64_t position = archive.size() - end_record_size;
    for (uint64_t tried = 0; tried < most_positions; ++tried, --position) {
        if (u32(archive, position) == end_record_signature)
            return position;
        if (position == 0)
            break;
    }
    return std::nullopt;
}

Result<std::vector<uint8_t>, InflateFault> inflate_raw(std::span<uint8_t const> compressed, uint64_t limit)
{
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return fail(InflateFault::Damaged);
    std::vector<uint8_t> out;
    // Grown as the stream produces, so a declared size alone claims no memory.
    out.resize(size_t(std::min<uint64_t>(limit, std::max<uint64_t>(compressed.size() * 4, 1 << 16))));
    uint64_t consumed = 0;
    uint64_t produced = 0;
    int status = Z_OK;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= limit) {
                // Full at the limit: anything more from the stream breaks it.
                uint8_t probe;
                stream.next_out = &probe;
                stream.avail_out = 1;
                stream.next_in = const_cast<Bytef*>(compressed.data() + consumed);
                stream.avail_in = uInt(std::min<uint64_t>(compressed.size() - consumed, UINT_MAX));
                status = inflate(&stream, Z_NO_FLUSH);
                bool ended_cleanly = status == Z_STREAM_END && stream.avail_out == 1;
                bool more_output = stream.avail_out == 0;
                inflateEnd(&stream);
                if (more_output)
                    return fail(InflateFault::TooLarge);
                if (!ended_cleanly)
                    return fail(InflateFault::Damaged);
                return out;
            }
            out.resize(size_t(std::min<uint64_t>(limit, out.size() * 2)));
        }
        stream.next_in = const_cast<Bytef*>(compressed.data() + consumed);
        stream.avail_in = uInt(std::min<uint64_t>(compressed.size() - consumed, UINT_MAX));
        stream.next_out = out.data() + produced;
        stream.avail_out = uInt(std::min<uint64_t>(out.size() - produced, UINT_MAX));
        uInt in_before = stream.avail_in, out_before = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        consumed += in_before - stream.avail_in;
        produced += out_before - stream.avail_out;
        if (status == Z_STREAM_END)
            break;
        if (status == Z_BUF_ERROR && stream.avail_out != 0) {
            // No progress possible with output room left: the input ended inside the stream.
            inflateEnd(&stream);
            return fail(InflateFault::Damaged);
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            inflateEnd(&stream);
            return fail(InflateFault::Damaged);
        }
    }
    inflateEnd(&stream);
    out.resize(size_t(produced));
    return out;
}

static bool is_candidate_name(std::string_view name)
{
    if (!name.empty() && name.back() == '/')
        return false;
    auto extension = lowercase_extension(name);
    if (!extension)
        return false;
    for (std::string_view accepted : { "gb", "md", "nes", "gbc", "gen", "smd", "bin", "wad" })
        if (*extension == accepted)
            return true;
    return false;
}

std::optional<ZipEntry> unzip_game(std::span<uint8_t const> archive)
{
    return scan_zip(archive).game;
}

ZipScan scan_zip(std::span<uint8_t const> archive)
{
    ZipScan scan;
    if (archive.size() < end_record_size || u32(archive, 0) != local_header_signature)
        return scan;
    auto end_record = find_eocd(archive);
    if (!end_record)
        return scan;
    uint64_t entry_count = u16(archive, *end_record + 10);
    if (entry_count == 0)
        return scan;

    // The whole read fails: nothing, whatever was found so far.
    auto broken = [&scan] { return ZipScan { std::nullopt, scan.unpacked_bytes }; };
    // The data read so far, end by start. A hostile directory may name one stream thousands of
    // times, or point into the data of another entry: data overlapping what was read is
    // passed over, as it was judged already.
    std::map<uint64_t, uint64_t> used;
    auto take_data = [&used](uint64_t start, uint64_t end) {
        if (start == end)
            return true;
        auto after = used.lower_bound(end);
        if (after != used.begin() && std::prev(after)->second > start)
            return false;
        used.emplace_hint(after, start, end);
        return true;
    };
    std::optional<ZipEntry> fallback;
    uint64_t position = u32(archive, *end_record + 16);
    for (uint64_t index = 0; index < entry_count; ++index) {
        if (position > archive.size() || archive.size() - position < 4)
            return broken();
        if (u32(archive, position) != central_header_signature)
            break;
        uint64_t method = u16(archive, position + 10);
        uint64_t compressed_size = u32(archive, position + 20);
        uint64_t size = u32(archive, position + 24);
        uint64_t name_length = u16(archive, position + 28);
        uint64_t extra_length = u16(archive, position + 30);
        uint64_t comment_length = u16(archive, position + 32);
        uint64_t local_header = u32(archive, position + 42);
        uint64_t name_start = position + central_header_size;
        if (name_start + name_length > archive.size())
            return broken();
        std::string_view stored_name { reinterpret_cast<char const*>(archive.data() + name_start), size_t(name_length) };
        position = name_start + name_length + extra_length + comment_length;

        if (last_path_part(stored_name).size() > longest_file_name)
            continue;
        std::string name = utf8_lossy(stored_name);
        if (!is_candidate_name(name))
            continue;
        uint64_t data_start = local_header + local_header_size + u16(archive, local_header + 26) + u16(archive, local_header + 28);
        if (data_start + compressed_size > archive.size())
            return broken();
        // Larger than any game the library takes: not worth inflating.
        if (size > largest_zip_entry)
            continue;
        auto compressed = archive.subspan(size_t(data_start), size_t(compressed_size));

        // What this archive may still unpack; once it is spent the walk ends.
        uint64_t allowance = most_unpacked_per_archive - scan.unpacked_bytes;
        std::vector<uint8_t> bytes;
        if (method == 8) {
            if (!take_data(data_start, data_start + compressed_size))
                continue;
            uint64_t allowed = size == 0 ? 2 : size * 2;
            uint64_t limit = std::min(allowed, largest_zip_entry);
            auto inflated = inflate_raw(compressed, std::min(limit, allowance));
            scan.unpacked_bytes += inflated ? inflated->size() : std::min(limit, allowance);
            if (!inflated) {
                // The archive's allowance ran out, not the entry's: the walk ends here.
                if (inflated.error() == InflateFault::TooLarge && allowance < limit)
                    break;
                // Past the largest game but within what the archive may claim: only a size
                // mismatch, so just this entry is skipped.
                if (inflated.error() == InflateFault::TooLarge && allowed > largest_zip_entry)
                    continue;
                return broken();
            }
            if (inflated->size() != size)
                continue;
            bytes = std::move(inflated.value());
        } else if (method == 0) {
            if (compressed_size != size || !take_data(data_start, data_start + compressed_size))
                continue;
            if (size > allowance)
                break;
            scan.unpacked_bytes += size;
            bytes.assign(compressed.begin(), compressed.end());
        } else {
            continue;
        }

        if (detect_system(bytes, name)) {
            scan.game = ZipEntry { std::move(name), std::move(bytes) };
            return scan;
        }
        if (!fallback)
            fallback = ZipEntry { std::move(name), std::move(bytes) };
    }
    scan.game = std::move(fallback);
    return scan;
}

}
