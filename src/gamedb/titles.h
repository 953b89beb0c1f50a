#pragma once

// Titles for games the title tables do not name: from the cartridge header or the file name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorla::gamedb {

// First character upper-cased, the rest lower-cased (ASCII letters only).
std::string title_case(std::string_view word);

// Printable ASCII words of a header field, each title-cased, joined by one blank; none when
// the field holds no word.
std::optional<std::string> header_title(std::span<uint8_t const> field);

// The stem of the name's last path part with bracketed groups left out and "_" read as a
// blank: "Super_Game (USA) [!].nes" gives "Super Game".
std::string file_name_title(std::string_view name);

// The last path part of a name, after the last "/" or "\".
std::string_view last_path_part(std::string_view name);

}
