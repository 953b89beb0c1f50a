#include "app/text_case.h"

#include <limits>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vorla::app {

std::string lower_case(std::string_view utf8)
{
    if (utf8.size() > size_t(std::numeric_limits<int32_t>::max()))
        return std::string(utf8);
    std::string out;
    // The root locale: no language's special rules (Turkish dotted i and the like).
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

}
