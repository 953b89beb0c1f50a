/*
 * Appends one record per line to library.journal in the data folder and syncs each one to disk,
 * and reads such lines back. ImportJournal opens the file on a batch's first note and remembers
 * two lengths: the length then (m_start) and the length after the last whole record (m_end). note
 * cuts the file back to m_end when a write fails, and take_back cuts it back to m_start or deletes
 * a file the batch created.
 */
#include "app/import_journal.h"
#include "app/files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::app {

fs::path import_journal_path(fs::path const& data_folder) { return data_folder / "library.journal"; }

ImportJournal::ImportJournal(fs::path const& data_folder)
    : m_path(import_journal_path(data_folder))
{
}

ImportJournal::~ImportJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Status<std::string> ImportJournal::note(Entry const& entry)
{
    if (m_fd < 0) {
        std::error_code ignored;
        fs::create_directories(m_path.parent_path(), ignored);
        // O_APPEND sends every write to the end of the file; O_NOFOLLOW refuses to open through a
        // symlink.
        int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return system_text(errno);
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            int error = errno;
            ::close(fd);
            return system_text(error);
        }
        off_t end = status.st_size;
        // A last line cut short is no record: this batch's first one starts a line of its own.
        if (unsigned char last = 0; end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n') {
            if (auto ended = write_all(fd, std::span<uint8_t const>(reinterpret_cast<uint8_t const*>("\n"), 1)); !ended) {
                // If the newline cannot be written, the file is cut back to its old length and
                // m_fd stays closed, so the next note tries the whole opening again.
                if (::ftruncate(fd, status.st_size) == 0)
                    ::fdatasync(fd);
                ::close(fd);
                return ended;
            }
            ++end;
        }
        m_fd = fd;
        // m_start is the length before any added newline, so take_back removes that newline too;
        // m_end counts it.
        m_start = status.st_size;
        m_end = end;
        // The journal's name must outlast a power cut as its records do.
        sync_folder(m_path.parent_path());
        file_step();
    }
    auto line = entry_line(entry) + '\n';
    auto written = write_all(m_fd, std::span(reinterpret_cast<uint8_t const*>(line.data()), line.size()));
    if (written && ::fdatasync(m_fd) != 0)
        written = system_text(errno);
    if (!written) {
        // A torn record would run into the next one.
        if (::ftruncate(m_fd, m_end) == 0)
            ::fdatasync(m_fd);
        return written;
    }
    m_end += off_t(line.size());
    file_step();
    return {};
}

void ImportJournal::take_back()
{
    if (m_fd < 0)
        return;
    // A length of 0 before the batch means the batch made the file, so the file is removed rather
    // than left empty.
    if (m_start == 0) {
        ::unlink(m_path.c_str());
        ::close(m_fd);
        m_fd = -1;
    } else {
        if (::ftruncate(m_fd, m_start) == 0)
            ::fdatasync(m_fd);
        m_end = m_start;
    }
    file_step();
}

JournalRecords read_import_journal(std::span<uint8_t const> bytes)
{
    JournalRecords records;
    auto start = bytes.begin();
    for (;;) {
        auto end = std::find(start, bytes.end(), uint8_t('\n'));
        if (end == bytes.end())
            break;
        // Each line L is parsed as the list "[L]" and must give exactly one entry. An empty line
        // gives none and marks the records not whole.
        std::string list = "[";
        list.append(start, end);
        list += ']';
        auto entries = read_entries(std::span(reinterpret_cast<uint8_t const*>(list.data()), list.size()));
        if (entries && entries->size() == 1)
            records.entries.push_back(std::move(entries->front()));
        else
            records.whole = false;
        start = end + 1;
    }
    return records;
}

void clear_import_journal(fs::path const& data_folder)
{
    if (::unlink(import_journal_path(data_folder).c_str()) == 0) {
        sync_folder(data_folder);
        file_step();
    }
}

}
