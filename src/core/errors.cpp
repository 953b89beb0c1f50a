/*
 * Turns load and state errors into one-line messages; unsupported and corrupt loads append their
 * detail, an invalid state its field label.
 */
#include "core/errors.h"

namespace vorla::core {

std::string LoadError::text() const
{
    switch (m_kind) {
    case Kind::NotRecognized:
        return "not a recognized game file";
    case Kind::Unsupported:
        return "unsupported: " + m_detail;
    case Kind::Corrupt:
        return "corrupt file: " + m_detail;
    }
    // A kind outside the enumeration reads as not recognized.
    return "not a recognized game file";
}

std::string StateError::text() const
{
    switch (m_kind) {
    case Kind::Truncated:
        return "save state is truncated";
    case Kind::Mismatch:
        return "save state is from a different core or version";
    case Kind::Invalid:
        return std::string("save state has an invalid ") + m_label;
    }
    // A kind outside the enumeration reads as truncated.
    return "save state is truncated";
}

}
