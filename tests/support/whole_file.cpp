/*
 * Reads and writes whole files for the tools and tests. Every failure comes back as a string
 * holding the path, a colon and a reason, never as an exception. Reading checks the path's status
 * and size before it opens anything, so a folder, a file that is not regular, or one above
 * largest_input_file is refused unread. Both functions hold their FILE in a unique_ptr, which
 * closes it on every early return.
 */
#include "support/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace vorla::test {

namespace fs = std::filesystem;

namespace {

// Closes the FILE when the owning unique_ptr dies; write_whole_file takes the FILE back with
// release() when it needs fclose's result.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

std::string naming(fs::path const& path, std::string const& reason) { return path.string() + ": " + reason; }

// Turns an errno value into the standard library's text for it, the reason that follows the path
// in a message.
std::string system_reason(int error) { return std::generic_category().message(error); }

}

Result<std::vector<uint8_t>, std::string> read_whole_file(fs::path const& path)
{
    std::error_code error;
    // The error_code overloads report a missing or unreachable path through error instead of
    // throwing.
    auto status = fs::status(path, error);
    if (error)
        return fail(naming(path, error.message()));
    if (fs::is_directory(status))
        return fail(naming(path, system_reason(EISDIR)));
    if (!fs::is_regular_file(status))
        return fail(naming(path, "not a regular file"));
    auto size = fs::file_size(path, error);
    if (error)
        return fail(naming(path, error.message()));
    if (size > largest_input_file)
        return fail(naming(path, "larger than " + std::to_string(largest_input_file) + " bytes"));
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return fail(naming(path, system_reason(errno)));
    std::vector<uint8_t> bytes(size);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get()))
        return fail(naming(path, system_reason(errno)));
    // The file may have shrunk since its size was read.
    bytes.resize(got);
    return bytes;
}

Status<std::string> write_whole_file(fs::path const& path, std::span<uint8_t const> bytes)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return naming(path, system_reason(errno));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0)
        return naming(path, system_reason(errno));
    // release() hands the FILE over so it is closed here exactly once, and a failing close is
    // reported instead of being lost inside the deleter.
    if (std::fclose(file.release()) != 0)
        return naming(path, system_reason(errno));
    return {};
}

}
