#pragma once

// Finds the one game inside a zip archive held in memory.

#include "core/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorla::gamedb {

struct ZipEntry {
    std::string name; // as stored, folder parts included; used for display and the extension only
    std::vector<uint8_t> bytes;
};

// No inflated entry may grow past this, whatever size the archive declares: the largest
// game file the library takes.
inline constexpr uint64_t largest_zip_entry = 64ull << 20;
// Nor does one archive unpack more than this in all, inflated and stored entries together,
// whatever its directory declares: any archive is read in about the time its largest game
// takes.
inline constexpr uint64_t most_unpacked_per_archive = 2 * largest_zip_entry;

// The first entry whose content or extension makes it a game, else the first acceptable
// entry that could be read; none for a file that is not a zip, a broken archive or an
// archive without a candidate. An entry whose data overlaps data already read, or whose name
// is longer than a file's, is passed over, and the walk ends where the archive would unpack
// past most_unpacked_per_archive.
std::optional<ZipEntry> unzip_game(std::span<uint8_t const> archive);

// unzip_game, with the work it took: the bytes inflated or copied out of the entries.
struct ZipScan {
    std::optional<ZipEntry> game;
    uint64_t unpacked_bytes { 0 };
};
ZipScan scan_zip(std::span<uint8_t const> archive);

// The position of the end of central directory record, searched from the end.
std::optional<uint64_t> find_eocd(std::span<uint8_t const> archive);

enum class InflateFault : uint8_t { Damaged, TooLarge };

// Raw deflate (no zlib header) into at most `limit` bytes. A stream that is damaged or ends
// early is Damaged; one that would produce more than the limit, TooLarge.
Result<std::vector<uint8_t>, InflateFault> inflate_raw(std::span<uint8_t const> compressed, uint64_t limit);

}
