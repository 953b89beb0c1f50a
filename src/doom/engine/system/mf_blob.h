#pragma once

// The save blob: every writable memory file packed behind the magic "VDS1", little-endian,
// no padding, no checksum. A count of records follows the magic; each record is a one-byte
// name length, the name, a 32-bit data length and the data.

#include <cstdint>
#include <span>
#include <vector>

namespace vorla::doom::engine {

// Replaces `blob` with the writable files in list order (newest first).
void MF_PackBlob(std::vector<uint8_t>& blob);

// Writes each record of a blob back as a writable file. Stops at the first record that runs
// past the end, keeping the files written so far, and returns false; true when every record
// was read (the caller then keeps the whole input as its current blob). Input that is not a
// blob does nothing.
bool MF_UnpackBlob(std::span<uint8_t const> bytes);

}
