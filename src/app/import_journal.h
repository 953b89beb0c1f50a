#pragma once

// The games added since library.json was last written, one line each. A batch of imports
// writes library.json once, after its last game; each game's record is on disk before its
// copy takes its name in roms, so a batch cut short (a crash, a kill, a power cut) leaves
// every copy there named here or in library.json, and the next start puts those games on the
// shelf.

#include "app/library.h"

#include <sys/types.h>

namespace vorla::app {

fs::path import_journal_path(fs::path const& data_folder);

// The journal of one data folder, appended to for the length of one batch.
class ImportJournal {
public:
    explicit ImportJournal(fs::path const& data_folder);
    ~ImportJournal();
    ImportJournal(ImportJournal const&) = delete;
    ImportJournal& operator=(ImportJournal const&) = delete;

    // Adds the entry's record and waits until it is on disk; the first one opens (or creates)
    // the journal. A record that cannot be written whole is cut off again. The error is the
    // system's text.
    Status<std::string> note(Entry const&);
    // Takes back every record this batch added; call once their copies are gone.
    void take_back();

private:
    fs::path m_path;
    int m_fd { -1 };
    off_t m_start { 0 }; // the journal's length before this batch
    off_t m_end { 0 };   // its length after the last whole record
};

struct JournalRecords {
    std::vector<Entry> entries;
    bool whole { true }; // false when a finished line is not a record
};

// The records of a journal. A last line without its newline was cut short before its copy
// took its name, and is left out.
JournalRecords read_import_journal(std::span<uint8_t const> bytes);

// Removes the journal: library.json names everything it held.
void clear_import_journal(fs::path const& data_folder);

}
