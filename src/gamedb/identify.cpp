#include "gamedb/identify.h"
#include "gamedb/detect.h"
#include "gamedb/text.h"
#include "gamedb/title_table.h"
#include "gamedb/titles.h"

#include <openssl/evp.h>
#include <zlib.h>

namespace vorla::gamedb {

uint32_t crc32_of(std::span<uint8_t const> bytes)
{
    return uint32_t(crc32_z(0, bytes.data(), bytes.size()));
}

std::string sha1_hex(std::span<uint8_t const> bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) || length != 20)
        return std::string(40, '0'); // only when libcrypto itself is broken
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0xF];
    }
    return text;
}

static std::optional<std::string> header_title_at(std::span<uint8_t const> bytes, size_t offset, size_t length)
{
    if (bytes.size() < offset + length)
        return std::nullopt;
    return header_title(bytes.subspan(offset, length));
}

static bool has_letter_or_digit(std::span<uint8_t const> field)
{
    for (uint8_t byte : field)
        if (is_ascii_alnum(char(byte)))
            return true;
    return false;
}

// The title of a game no table names.
static std::string fallback_title(std::span<uint8_t const> bytes, std::string_view name, core::SystemKind system)
{
    std::optional<std::string> title;
    switch (system) {
    case core::SystemKind::Nes:
        break;
    case core::SystemKind::Doom:
        return "DOOM";
    case core::SystemKind::MegaDrive:
        // The overseas name when it says anything, else the domestic one.
        if (bytes.size() >= 0x180 && has_letter_or_digit(bytes.subspan(0x150, 48)))
            title = header_title_at(bytes, 0x150, 48);
        else
            title = header_title_at(bytes, 0x120, 48);
        break;
    case core::SystemKind::GameBoy:
    case core::SystemKind::GameBoyColor:
        // A file recognised by its extension alone may end before the header does.
        title = header_title_at(bytes, 0x134, 15);
        break;
    }
    return title ? *title : file_name_title(name);
}

std::optional<GameInfo> identify(std::span<uint8_t const> bytes, std::string_view name)
{
    auto system = detect_system(bytes, name);
    if (!system)
        return std::nullopt;

    GameInfo info;
    info.system = *system;
    info.crc32 = crc32_of(bytes);
    info.sha1 = sha1_hex(bytes);

    auto line = lookup_title(*system, info.crc32);
    // NES tables also list the image without its 16-byte header, whatever header it carries.
    if (!line && *system == core::SystemKind::Nes && bytes.size() > 16)
        line = lookup_title(*system, crc32_of(bytes.subspan(16)));
    // Many colour games run on the original Game Boy and are listed there, and vice versa.
    if (!line && *system == core::SystemKind::GameBoy)
        line = lookup_title(core::SystemKind::GameBoyColor, info.crc32);
    if (!line && *system == core::SystemKind::GameBoyColor)
        line = lookup_title(core::SystemKind::GameBoy, info.crc32);

    if (line) {
        info.title = line->title;
        info.region = line->region;
        info.known = true;
    } else {
        info.title = fallback_title(bytes, name, *system);
    }
    return info;
}

}
