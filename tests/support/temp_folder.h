/*
 * A TempFolder owns a uniquely named folder made by mkdtemp and deletes its whole tree in its
 * destructor. The write_file and read_text helpers move whole files as raw bytes.
 */
#pragma once

// A fresh folder under /tmp, removed with everything in it when the test ends.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorla::test {

struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/vorla-test-XXXXXX";
        char const* made = mkdtemp(pattern);
        if (!made) {
            std::fprintf(stderr, "cannot create a folder in /tmp: %s\n", std::strerror(errno));
            // Ends the process rather than throwing, so no TempFolder ever exists without a
            // folder.
            std::exit(1);
        }
        path = made;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // Errors are swallowed so the destructor never throws.
        std::filesystem::remove_all(path, ignored);
    }
    // Copying is forbidden so that only one object ever removes the folder.
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;
};

inline void write_file(std::filesystem::path const& path, std::string const& bytes)
{
    // Missing parent folders are created first, so a nested path can be written in one call.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void write_file(std::filesystem::path const& path, std::vector<uint8_t> const& bytes)
{
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

inline std::string read_text(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    // A missing or unreadable file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}
