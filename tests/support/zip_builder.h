/*
 * Builds zip archives in memory for reader tests. Each ZipMember is deflated or stored and then
 * written out as one or more local headers, each followed by its payload. The Record list gathered
 * during that pass is then replayed as central directory entries, followed by the
 * end-of-central-directory record. BuiltZip keeps the offsets where those two parts start, so a
 * test can damage them. The declared size, the local extra field and the copy counts let an
 * archive's headers disagree with its data or name the same data several times.
 */
#pragma once

// Writes small zip archives in tests, with every field the reader looks at open to change.

#include <cstdint>
#include <utility>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

namespace vorla::test {

struct ZipMember {
    std::string name;
    std::vector<uint8_t> data;
    uint16_t method;                       // 8 deflate, 0 stored
    std::optional<uint32_t> declared_size; // the uncompressed size written, when not the real one
    std::string local_extra;               // extra field of the local header only
    uint32_t copies { 1 };                 // the data written this many times, each with its own local header
    uint32_t records_per_copy { 1 };       // central directory records naming each copy, as a hostile archive's may

    // copies and records_per_copy stay 1 unless a test sets them after construction.
    ZipMember(std::string name, std::vector<uint8_t> data, uint16_t method = 8, std::optional<uint32_t> declared_size = {},
        std::string local_extra = {})
        : name(std::move(name))
        , data(std::move(data))
        , method(method)
        , declared_size(declared_size)
        , local_extra(std::move(local_extra))
    {
    }
};

// Both offsets index bytes: central_directory is where the first central record starts, and
// end_record is where the end-of-central-directory signature starts.
struct BuiltZip {
    std::vector<uint8_t> bytes;
    uint64_t central_directory { 0 };
    uint64_t end_record { 0 };
};

inline std::vector<uint8_t> deflate_raw(std::vector<uint8_t> const& data)
{
    z_stream stream {};
    // A negative window bits value makes raw deflate, with no zlib header or trailer, which is
    // what zip's method 8 holds.
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE); // quick on the long runs tests use
    // deflateBound is the largest output this input can give, so a single Z_FINISH call can end
    // the stream; the 16 extra bytes are slack.
    std::vector<uint8_t> out(deflateBound(&stream, uLong(data.size())) + 16);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
// Little-endian, low half first: 0x04034B50 goes out as the bytes 50 4B 03 04.
inline void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

inline BuiltZip build_zip(std::vector<ZipMember> const& members, std::string const& comment = "")
{
    BuiltZip zip;
    auto& out = zip.bytes;
    // One entry per central directory record. It keeps the offset of the local header the record
    // points back to, and the sizes and CRC it repeats.
    struct Record {
        ZipMember const* member;
        uint32_t offset;
        uint32_t payload_size;
        uint32_t crc;
    };
    std::vector<Record> records;
    for (auto const& member : members) {
        auto payload = member.method == 8 ? deflate_raw(member.data) : member.data;
        // The CRC is taken over the uncompressed data even when the payload is deflated, as zip
        // requires.
        auto crc = uint32_t(crc32_z(0, member.data.data(), member.data.size()));
        for (uint32_t copy = 0; copy < member.copies; ++copy) {
            // Records are pushed before this copy's header is written, so their offset is where
            // the copy starts. For example, copies 2 with records_per_copy 3 gives two local
            // headers and six central records, three naming each offset.
            for (uint32_t record = 0; record < member.records_per_copy; ++record)
                records.push_back({ &member, uint32_t(out.size()), uint32_t(payload.size()), crc });
            put32(out, 0x04034B50);
            put16(out, 20);
            put16(out, 0);
            put16(out, member.method);
            put32(out, 0); // time and date
            put32(out, crc);
            put32(out, uint32_t(payload.size()));
            // declared_size changes only the uncompressed size; the compressed size is always the
            // real payload length.
            put32(out, member.declared_size.value_or(uint32_t(member.data.size())));
            put16(out, uint32_t(member.name.size()));
            put16(out, uint32_t(member.local_extra.size()));
            out.insert(out.end(), member.name.begin(), member.name.end());
            out.insert(out.end(), member.local_extra.begin(), member.local_extra.end());
            out.insert(out.end(), payload.begin(), payload.end());
        }
    }
    zip.central_directory = out.size();
    for (auto const& record : records) {
        auto const& member = *record.member;
        put32(out, 0x02014B50);
        put16(out, 20);
        put16(out, 20);
        put16(out, 0);
        put16(out, member.method);
        put32(out, 0);
        put32(out, record.crc);
        put32(out, record.payload_size);
        put32(out, member.declared_size.value_or(uint32_t(member.data.size())));
        put16(out, uint32_t(member.name.size()));
        // The local extra field is written in the local header only and never repeated here.
        put16(out, 0); // extra
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, record.offset);
        out.insert(out.end(), member.name.begin(), member.name.end());
    }
    zip.end_record = out.size();
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    // The entries on this disk and the total entries are both the count of records, including
    // repeats.
    put16(out, uint32_t(records.size()));
    put16(out, uint32_t(records.size()));
    // The central directory's size is the distance from its first record to the end record.
    put32(out, uint32_t(zip.end_record - zip.central_directory));
    put32(out, uint32_t(zip.central_directory));
    put16(out, uint32_t(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
    return zip;
}

}
