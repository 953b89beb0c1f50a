# Turns one file into a C++ source holding its bytes:
#   cmake -DINPUT=file -DOUTPUT=out.cpp -DSYMBOL=name -P embed_file.cmake
# defines vorla::embedded::name (unsigned char const[]) and name_size; the bytes are
# followed by one zero byte that name_size does not count, so text files read as C strings.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the one long line so compilers and editors stay comfortable.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Generated from ${INPUT}; do not edit.
#include <cstddef>

namespace vorla::embedded {
extern unsigned char const ${SYMBOL}[];
extern std::size_t const ${SYMBOL}_size;
unsigned char const ${SYMBOL}[] = {
${bytes}0x00 };
std::size_t const ${SYMBOL}_size = ${byte_count};
}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
