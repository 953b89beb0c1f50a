/*
 * Reads and writes the front end's files with POSIX calls. read_file takes a whole regular file up
 * to a limit. write_safely writes a per-process companion, syncs it, runs an optional check,
 * renames it over the target and syncs the folder, after clearing companions that ended writers
 * left. file_step runs after each step so that a test's hook can stop the process there. The other
 * helpers find abandoned companions, list regular files, test whether a folder can be reached and
 * rename unusable data files aside.
 */
#include "app/files.h"
#include "gamedb/text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <fmt/format.h>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace vorla::app {

std::string system_text(int error) { return std::generic_category().message(error); }

// Null unless a test sets one, so file_step does nothing in normal runs.
static FileStepHook file_step_hook = nullptr;

void set_file_step_hook(FileStepHook hook) { file_step_hook = hook; }

void file_step()
{
    if (file_step_hook)
        file_step_hook();
}

namespace {

// Closes the descriptor when it goes out of scope.
struct Descriptor {
    int fd { -1 };
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

}

Result<std::vector<uint8_t>, std::string> read_file(fs::path const& path, uint64_t largest)
{
    // Non-blocking so that opening a pipe cannot wait for a writer.
    Descriptor file { ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) };
    if (file.fd < 0)
        return fail(system_text(errno));
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return fail(system_text(errno));
    if (S_ISDIR(status.st_mode))
        return fail(system_text(EISDIR));
    if (!S_ISREG(status.st_mode))
        return fail(std::string("not a regular file"));
    // The size from fstat is checked before anything is read, so an over-limit file costs no read.
    if (status.st_size < 0 || uint64_t(status.st_size) > largest)
        return fail(fmt::format("larger than {} bytes", largest));

    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(status.st_size));
        size_t filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                // The file may have grown since fstat; take what fits under the limit.
                if (bytes.size() >= largest) {
                    uint8_t probe;
                    ssize_t more = ::read(file.fd, &probe, 1);
                    if (more > 0)
                        return fail(fmt::format("larger than {} bytes", largest));
                    if (more < 0 && errno == EINTR)
                        continue;
                    if (more < 0)
                        return fail(system_text(errno));
                    break;
                }
                // Growth doubles with a floor of 4096 and never passes the limit. With largest
                // 10000 and a file fstat reported as empty, the buffer goes 4096, 8192, 10000, and
                // a full 10000 leads to the one-byte probe.
                bytes.resize(size_t(std::min<uint64_t>(largest, std::max<uint64_t>(bytes.size() * 2, 4096))));
            }
            ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(system_text(errno));
            // End of file; the resize below drops the unfilled tail when the file shrank since
            // fstat.
            if (got == 0)
                break;
            filled += size_t(got);
        }
        bytes.resize(filled);
    } catch (std::bad_alloc const&) {
        return fail(system_text(ENOMEM));
    }
    return bytes;
}

Status<std::string> write_all(int fd, std::span<uint8_t const> bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t done = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is reported as EIO, so the loop can't spin without progress.
        if (done <= 0)
            return system_text(done < 0 ? errno : EIO);
        written += size_t(done);
    }
    return {};
}

// A companion is "{name}.{pid}.tmp": no two processes ever share one, so two writers of one
// file can never rename each other's half-written companion. A name near the folder's longest
// is cut first (at a character boundary) so that the companion fits wherever its target does.
static std::string companion_stem(fs::path const& folder, std::string const& name, std::string_view suffix)
{
    long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    size_t room = longest > 0 ? size_t(longest) : 255;
    // This is the room left for the name once the suffix is added. It is at least 1 even when the
    // suffix alone fills the limit.
    room = room > suffix.size() ? room - suffix.size() : 1;
    if (name.size() <= room)
        return name;
    size_t cut = room;
    // Steps back over UTF-8 continuation bytes so the cut never splits a character: with room 245
    // and a two-byte character at bytes 244 and 245, the name keeps 244 bytes.
    while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

static bool process_has_ended(pid_t pid)
{
    // Signal 0 only probes the process; ESRCH means none exists, while any other failure, such as
    // EPERM, counts as still running.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// "save.sav.4321.tmp" loses ".tmp", the last dot splits off "4321", and "save.sav" is returned if
// process 4321 has ended or is this one. An empty part before the id is refused.
std::optional<std::string_view> abandoned_companion_target(std::string_view name)
{
    if (!name.ends_with(".tmp"))
        return std::nullopt;
    auto rest = name.substr(0, name.size() - 4);
    auto dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    auto digits = rest.substr(dot + 1);
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    pid_t writer = pid_t(std::stol(std::string(digits)));
    // This process's own is from an earlier process of the same id.
    if (writer != ::getpid() && !process_has_ended(writer))
        return std::nullopt;
    return rest.substr(0, dot);
}

// Companions of this stem left by writers that were killed half-way: nobody will ever finish them.
static void clear_abandoned_companions(fs::path const& folder, std::string const& stem)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().native();
        if (!name.starts_with(stem))
            continue;
        // The prefix test only narrows the list. The exact comparison keeps companions of "save2"
        // when the stem is "save".
        if (auto target = abandoned_companion_target(name); target && *target == stem)
            ::unlink(it->path().c_str());
    }
}

void for_each_regular_file(fs::path const& folder, std::function<void(std::string_view name, fs::path const& path)> const& visit)
{
    std::error_code error;
    // fs::status follows links, so a folder reached through a link is listed; anything else lists
    // nothing.
    if (!fs::is_directory(fs::status(folder, error)))
        return;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        auto const& path = it->path();
        std::string_view name = path.native();
        name.remove_prefix(name.rfind('/') + 1);
        // The kind of file as the listing gives it, without a look at each.
        std::error_code ignored;
        if (!it->is_symlink(ignored) && it->is_regular_file(ignored))
            visit(name, path);
    }
}

// Gathers the names first and removes them after the listing, so the folder isn't changed while it
// is read. The count holds only the removals that succeeded.
size_t remove_abandoned_companions(fs::path const& folder, std::function<bool(std::string_view target)> const& ours)
{
    std::vector<fs::path> abandoned;
    for_each_regular_file(folder, [&](std::string_view name, fs::path const& path) {
        if (auto target = abandoned_companion_target(name); target && ours(*target))
            abandoned.push_back(path);
    });
    size_t removed = 0;
    for (auto const& path : abandoned) {
        removed += ::unlink(path.c_str()) == 0;
        file_step();
    }
    return removed;
}

Status<std::string> write_safely(fs::path const& path, std::span<uint8_t const> bytes)
{
    return write_safely(path, bytes, [] { return Status<std::string>(); });
}

namespace {

struct Companion {
    fs::path folder;
    std::string stem; // the target's name as the companion keeps it
    fs::path path;
};

Companion companion_of(fs::path const& target)
{
    // A bare name is written in the current folder: "save.dat" written by process 4321 gives
    // ./save.dat.4321.tmp.
    auto folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    auto suffix = fmt::format(".{}.tmp", ::getpid());
    auto stem = companion_stem(folder, target.filename().native(), suffix);
    auto path = folder / (stem + suffix);
    return { std::move(folder), std::move(stem), std::move(path) };
}

int create_companion(fs::path const& path)
{
    // O_EXCL fails when anything already stands at the name, so each companion is a new file of
    // this call; the mode is reduced by the umask.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}

}

std::string missing_folder_cause(int error, std::error_code const& unmade)
{
    // A name that stands there already (a link leading nowhere) is better told as missing.
    if (error == ENOENT && unmade && unmade != std::errc::file_exists)
        return system_text(unmade.value());
    return system_text(error);
}

Status<std::string> try_companion(fs::path const& path)
{
    auto companion = companion_of(path);
    // Abandoned companions are cleared first, since one left by a kill would make the exclusive
    // create fail.
    clear_abandoned_companions(companion.folder, companion.stem);
    Descriptor file { create_companion(companion.path) };
    if (file.fd < 0)
        return system_text(errno);
    ::unlink(companion.path.c_str());
    return {};
}

Status<std::string> write_safely(fs::path const& path, std::span<uint8_t const> bytes, std::function<Status<std::string>()> const& before_rename, Leftovers leftovers)
{
    std::error_code unmade;
    // The error from create_directories is only kept, to explain a later failure to create the
    // companion.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), unmade);

    auto companion = companion_of(path);
    auto const& folder = companion.folder;
    auto const& temporary = companion.path;
    if (leftovers == Leftovers::Clear)
        clear_abandoned_companions(folder, companion.stem);
    else
        ::unlink(temporary.c_str()); // an earlier process of this id left it
    Descriptor file { create_companion(temporary) };
    if (file.fd < 0)
        return missing_folder_cause(errno, unmade);
    file_step();

    // Closes and removes the companion, leaving the target untouched. The close's own result is
    // ignored because an error is already being returned.
    auto failed = [&](std::string text) -> Status<std::string> {
        ::close(file.release());
        ::unlink(temporary.c_str());
        return text;
    };
    if (auto status = write_all(file.fd, bytes); !status)
        return failed(status.error());
    // The bytes must be on disk before the rename makes them the file.
    if (::fsync(file.fd) != 0)
        return failed(system_text(errno));
    // close can report an error from earlier writes, so its result is checked. release comes first
    // so that the destructor doesn't close the descriptor again.
    if (::close(file.release()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return system_text(error);
    }
    file_step();
    // Runs once the companion is complete and closed. A failure removes the companion and returns
    // the check's own error.
    if (auto status = before_rename(); !status) {
        ::unlink(temporary.c_str());
        return status;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return system_text(error);
    }
    // Make the rename itself durable.
    sync_folder(folder);
    file_step();
    return {};
}

void sync_folder(fs::path const& folder)
{
    if (Descriptor directory { ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) }; directory.fd >= 0)
        ::fsync(directory.fd);
}

Status<std::string> write_safely(fs::path const& path, std::string_view text)
{
    return write_safely(path, std::span(reinterpret_cast<uint8_t const*>(text.data()), text.size()));
}

// Large enough for any library the shelf can show; a larger file is set aside, not read.
static constexpr uint64_t largest_data_file = 64ull << 20;

std::optional<std::vector<uint8_t>> read_data_file(fs::path const& path)
{
    std::error_code error;
    // symlink_status counts a link that leads nowhere as existing, so it is read, fails and is set
    // aside. A failed status check reads as missing.
    if (!fs::exists(fs::symlink_status(path, error)))
        return std::nullopt;
    auto bytes = read_file(path, largest_data_file);
    if (!bytes) {
        set_aside(path, bytes.error());
        return std::nullopt;
    }
    return std::move(bytes.value());
}

Status<std::string> folder_reachable(fs::path const& folder)
{
    // Something else standing at its name hides nothing: writes there fail with their own error.
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0)
        return {};
    int error = errno;
    // The parent is asked only when both stat and lstat find nothing. If /data/Vorla is a link to
    // a removed disk, /data/Vorla/saves fails both checks, then /data/Vorla fails stat but not
    // lstat, so the error names /data/Vorla.
    if (error == ENOENT && ::lstat(folder.c_str(), &status) != 0 && errno == ENOENT) {
        // Missing as well where a folder above it leads nowhere: the data folder itself a link
        // to a disk taken away.
        auto above = folder.parent_path();
        // A relative path runs out of parents, and the root is its own parent; either case ends
        // the climb as reachable.
        if (above.empty() || above == folder)
            return {};
        return folder_reachable(above);
    }
    return fmt::format("{} can't be reached: {}", path_text(folder), system_text(error));
}

std::optional<fs::path> set_aside(fs::path const& path, std::string_view reason)
{
    std::error_code error;
    // Tries "library.json.bad", then ".bad2" up to ".bad1000", skipping names already taken. The
    // first rename error ends the attempts.
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        auto aside = path;
        aside += attempt == 1 ? std::string(".bad") : fmt::format(".bad{}", attempt);
        if (fs::exists(fs::symlink_status(aside, error)))
            continue;
        fs::rename(path, aside, error);
        if (error) {
            fmt::print(stderr, "vorla: {} is unusable ({}) and could not be kept aside: {}\n", path_text(path), reason, error.message());
            return std::nullopt;
        }
        fmt::print(stderr, "vorla: {} is unusable ({}); kept as {}\n", path_text(path), reason, path_text(aside.filename()));
        return aside;
    }
    fmt::print(stderr, "vorla: {} is unusable ({}) and could not be kept aside\n", path_text(path), reason);
    return std::nullopt;
}

std::string path_text(fs::path const& path)
{
    return gamedb::utf8_lossy(path.native());
}

uint64_t unix_now()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds < 0 ? 0 : uint64_t(seconds);
}

}
