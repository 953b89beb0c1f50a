#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorla::core {

// Why a core could not be built from a file.
class LoadError {
public:
    enum class Kind : uint8_t { NotRecognized, Unsupported, Corrupt };

    static LoadError not_recognized() { return LoadError(Kind::NotRecognized, {}); }
    static LoadError unsupported(std::string detail) { return LoadError(Kind::Unsupported, std::move(detail)); }
    static LoadError corrupt(std::string detail) { return LoadError(Kind::Corrupt, std::move(detail)); }

    Kind kind() const { return m_kind; }
    std::string const& detail() const { return m_detail; }
    std::string text() const;

    bool operator==(LoadError const&) const = default;

private:
    LoadError(Kind kind, std::string detail) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind m_kind;
    std::string m_detail;
};

// Why a save state could not be read.
class StateError {
public:
    enum class Kind : uint8_t { Truncated, Mismatch, Invalid };

    // needed: the size of the read that ran out of bytes.
    static constexpr StateError truncated(uint64_t needed) { return StateError(Kind::Truncated, needed, ""); }
    static constexpr StateError mismatch() { return StateError(Kind::Mismatch, 0, ""); }
    // label: a short static name of the field, shown in the message.
    static constexpr StateError invalid(char const* label) { return StateError(Kind::Invalid, 0, label); }

    Kind kind() const { return m_kind; }
    uint64_t needed() const { return m_needed; }
    char const* label() const { return m_label; }
    std::string text() const;

    bool operator==(StateError const& other) const
    {
        return m_kind == other.m_kind && m_needed == other.m_needed && std::string_view(m_label) == other.m_label;
    }

private:
    constexpr StateError(Kind kind, uint64_t needed, char const* label)
        : m_kind(kind)
        , m_needed(needed)
        , m_label(label)
    {
    }

    Kind m_kind;
    uint64_t m_needed;
    char const* m_label;
};

}
