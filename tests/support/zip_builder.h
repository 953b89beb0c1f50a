#pragma once

// Writes small zip archives with stored (uncompressed) entries.

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace vorla::test {

class ZipBuilder {
public:
    ZipBuilder& add(std::string const& name, std::vector<uint8_t> const& bytes)
    {
        uint32_t crc = uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
        uint32_t offset = uint32_t(m_data.size());
        put32(m_data, 0x04034B50);
        put_common(m_data, crc, bytes.size(), name.size());
        put16(m_data, 0); // extra
        m_data.insert(m_data.end(), name.begin(), name.end());
        m_data.insert(m_data.end(), bytes.begin(), bytes.end());

        put32(m_directory, 0x02014B50);
        put16(m_directory, 20); // made by
        put_common(m_directory, crc, bytes.size(), name.size());
        put16(m_directory, 0); // extra
        put16(m_directory, 0); // comment
        put16(m_directory, 0); // disk
        put16(m_directory, 0); // internal attributes
        put32(m_directory, 0); // external attributes
        put32(m_directory, offset);
        m_directory.insert(m_directory.end(), name.begin(), name.end());
        ++m_count;
        return *this;
    }

    std::vector<uint8_t> build() const
    {
        auto out = m_data;
        uint32_t directory_offset = uint32_t(out.size());
        out.insert(out.end(), m_directory.begin(), m_directory.end());
        put32(out, 0x06054B50);
        put16(out, 0);
        put16(out, 0);
        put16(out, m_count);
        put16(out, m_count);
        put32(out, uint32_t(m_directory.size()));
        put32(out, directory_offset);
        put16(out, 0);
        return out;
    }

private:
    static void put16(std::vector<uint8_t>& out, uint32_t value)
    {
        out.push_back(uint8_t(value));
        out.push_back(uint8_t(value >> 8));
    }
    static void put32(std::vector<uint8_t>& out, uint32_t value)
    {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    }
    // From "version needed" to the name length, shared by both headers.
    static void put_common(std::vector<uint8_t>& out, uint32_t crc, size_t size, size_t name_length)
    {
        put16(out, 20); // version needed
        put16(out, 0);  // flags
        put16(out, 0);  // stored
        put16(out, 0);  // time
        put16(out, 0);  // date
        put32(out, crc);
        put32(out, uint32_t(size));
        put32(out, uint32_t(size));
        put16(out, uint32_t(name_length));
    }

    std::vector<uint8_t> m_data;
    std::vector<uint8_t> m_directory;
    uint16_t m_count { 0 };
};

}
