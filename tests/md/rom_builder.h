#pragma once

// Small Mega Drive images built in the tests: a header with the fields the core reads, the
// reset vectors and a few words of 68000 code.

#include "md/lib.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vorla::test {

struct MdRom {
    std::vector<uint8_t> bytes;

    explicit MdRom(size_t size = 0x1000) : bytes(size, 0)
    {
        // Stack at the top of work RAM; the program starts at 0x200 with an endless loop.
        long_at(0, 0x00FFFFFE);
        long_at(4, 0x200);
        code(0x200, { 0x60FE });
        region("U  ");
    }

    MdRom& long_at(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (24 - 8 * i));
        return *this;
    }
    MdRom& code(size_t at, std::initializer_list<uint16_t> words)
    {
        for (uint16_t word : words) {
            bytes[at++] = uint8_t(word >> 8);
            bytes[at++] = uint8_t(word);
        }
        return *this;
    }
    MdRom& region(std::string const& text)
    {
        for (size_t i = 0; i < 3; ++i)
            bytes[0x1F0 + i] = i < text.size() ? uint8_t(text[i]) : ' ';
        return *this;
    }
    MdRom& sram(uint8_t type, uint32_t start, uint32_t end)
    {
        bytes[0x1B0] = 'R';
        bytes[0x1B1] = 'A';
        bytes[0x1B2] = type;
        bytes[0x1B3] = 0x20;
        long_at(0x1B4, start);
        long_at(0x1B8, end);
        return *this;
    }
    // The interrupt handler of autovector level `level` at `at`.
    MdRom& interrupt(unsigned level, uint32_t at, std::initializer_list<uint16_t> words)
    {
        long_at((24 + level) * 4, at);
        return code(at, words);
    }

    std::unique_ptr<md::MegaDriveCore> load() const
    {
        auto machine = md::MegaDriveCore::load(bytes);
        return machine ? std::move(machine.value()) : nullptr;
    }
};

}
