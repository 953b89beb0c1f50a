#pragma once

// The games taken off the shelf while their copy could not be found in roms, one entry line
// each in "library.removed". The copy may be on a disk that is not mounted (roms leads to its
// empty mount point) and come back with it, so each game is marked here, outside roms, before
// library.json drops it; a start that finds the copy removes it, dropping the mark before the
// copy is gone. An import of the game drops its marks (a file merged by hand may hold two)
// before noting it in the journal. A mark also goes once library.json names the game again,
// or the import journal does with another time of adding (an import that did not drop it): a
// record of the very entry removed was noted before the removal.

#include "app/library.h"

namespace vorla::app {

fs::path pending_removals_path(fs::path const& data_folder);

// The entries removed, as they were on the shelf. None when the file is not there; one that
// can't be read, or holds anything but whole entry lines, is set aside and gives none, so no
// copy is removed on a guess.
std::vector<Entry> read_pending_removals(fs::path const& data_folder);

// Writes the marks, synced, or removes the file when there are none; the error is the
// system's text.
Status<std::string> write_pending_removals(fs::path const& data_folder, std::span<Entry const> removed);

}
