#pragma once

// Helpers for the DOOM engine's tests: the engine's fatal stop turned into an exception the
// test can catch, the shareware IWAD from the repository, and a small WAD builder.

#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/z_zone.h"
#include "doom/host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorla::test {

// What the engine's fatal routine would have ended the program with.
struct EngineFatal {
    std::string text;
};

// Installs a fatal handler that throws EngineFatal for the lifetime of the object.
class FatalTrap {
public:
    FatalTrap() { m_previous = doom::set_fatal_handler([](std::string const& text) { throw EngineFatal { text }; }); }
    ~FatalTrap() { doom::set_fatal_handler(m_previous); }
    FatalTrap(FatalTrap const&) = delete;
    FatalTrap& operator=(FatalTrap const&) = delete;

private:
    doom::FatalHandler m_previous;
};

// The text of the engine error `statement` raised, or "no error".
template<class F>
std::string engine_fatal_text(F&& statement)
{
    FatalTrap trap;
    try {
        statement();
    } catch (EngineFatal const& fatal) {
        return fatal.text;
    }
    return "no error";
}

// The first line of the fatal text: "DOOM error: " and the engine's message.
template<class F>
std::string engine_error(F&& statement)
{
    std::string text = engine_fatal_text(statement);
    return text.substr(0, text.find('\n', std::strlen("DOOM error: ")));
}

// The zone, set up once per test program (lump caches from earlier tests stay valid).
inline void ensure_zone()
{
    static bool ready = (doom::engine::Z_Init(), true);
    (void)ready;
}

inline std::vector<uint8_t> read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The shareware IWAD that the program embeds, read from the repository once.
inline std::vector<uint8_t> const& shareware_iwad()
{
    static std::vector<uint8_t> const bytes = read_file(std::filesystem::path(VORLA_SOURCE_DIR) / "assets/doom1.wad");
    return bytes;
}

// Builds a WAD file: lumps in order, then the directory at the end.
class WadBuilder {
public:
    explicit WadBuilder(char const* kind = "PWAD") { m_bytes.assign(kind, kind + 4), m_bytes.resize(12); }

    WadBuilder& lump(std::string const& name, std::vector<uint8_t> const& data)
    {
        m_entries.push_back({ uint32_t(m_bytes.size()), uint32_t(data.size()), name });
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    WadBuilder& lump(std::string const& name, std::string const& text)
    {
        return lump(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    std::vector<uint8_t> build() const
    {
        std::vector<uint8_t> out = m_bytes;
        put32(out, 4, uint32_t(m_entries.size()));
        put32(out, 8, uint32_t(out.size()));
        for (auto const& entry : m_entries) {
            size_t at = out.size();
            out.resize(at + 16);
            put32(out, at, entry.position);
            put32(out, at + 4, entry.size);
            std::memcpy(out.data() + at + 8, entry.name.data(), std::min<size_t>(8, entry.name.size()));
        }
        return out;
    }

    static void put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = uint8_t(value >> (8 * i));
    }

private:
    struct Entry {
        uint32_t position;
        uint32_t size;
        std::string name;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<Entry> m_entries;
};

// Registers bytes as a static memory file that lives for the rest of the test program.
inline void register_file(char const* name, std::vector<uint8_t> bytes)
{
    static std::deque<std::vector<uint8_t>> kept;
    kept.push_back(std::move(bytes));
    doom::engine::MF_RegisterStatic(name, kept.back().data(), kept.back().size());
}

}
