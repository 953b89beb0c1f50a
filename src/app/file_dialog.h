#pragma once

// The desktop's open-file dialog, through zenity or kdialog run as a child program.

#include "app/process.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorla::app {

struct OpenFilesRequest {
    std::string_view title;
    std::string_view filter_name;
    std::vector<std::string_view> extensions; // without the dot
};

struct OpenFilesResult {
    enum class Outcome : uint8_t { Picked, Cancelled, Unavailable };
    Outcome outcome { Outcome::Cancelled };
    std::vector<std::string> paths; // Picked: in the order the dialog reports them
};

// Shows the dialog for several files; Unavailable when neither tool can be started.
OpenFilesResult open_files_dialog(ProcessRunner&, OpenFilesRequest const&);

// The argument lists given to each tool (after the program path).
std::vector<std::string> zenity_arguments(OpenFilesRequest const&);
std::vector<std::string> kdialog_arguments(OpenFilesRequest const&, std::string const& start_folder);

}
