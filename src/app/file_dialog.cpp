/*
 * Shows the desktop's multi-file open dialog by running zenity through a ProcessRunner, or kdialog
 * when zenity can't be found or started. The argument lists are built from the request's title,
 * filter name and extensions. The tool's standard output is split into one path per line. A
 * non-zero exit or no paths counts as Cancelled, and having no tool that runs gives Unavailable.
 */
#include "app/file_dialog.h"

#include <cctype>
#include <cstdlib>

namespace vorla::app {

namespace {

// "*.nes *.NES *.gb *.GB ...": the toolkits may match patterns case-sensitively.
std::string patterns(OpenFilesRequest const& request)
{
    std::string text;
    for (auto extension : request.extensions) {
        std::string upper(extension);
        for (auto& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // Each extension appears as given and in upper case, so {"nes","gb"} gives "*.nes *.NES
        // *.gb *.GB". An extension that is already upper case appears twice.
        for (auto const& form : { std::string(extension), upper }) {
            if (!text.empty())
                text += ' ';
            text += "*.";
            text += form;
        }
    }
    return text;
}

// One path per line; a trailing line break and blank lines carry nothing.
std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        // Without a further line break, find gives npos and substr takes the rest, so a last line
        // without one is kept.
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty())
            lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}

std::vector<std::string> zenity_arguments(OpenFilesRequest const& request)
{
    return {
        "--file-selection",
        "--multiple",
        "--separator=\n",
        "--title=" + std::string(request.title),
        "--file-filter=" + std::string(request.filter_name) + " | " + patterns(request),
    };
}

std::vector<std::string> kdialog_arguments(OpenFilesRequest const& request, std::string const& start_folder)
{
    return {
        "--title",
        std::string(request.title),
        "--getopenfilename",
        start_folder,
        std::string(request.filter_name) + " (" + patterns(request) + ")",
        "--multiple",
        "--separate-output",
    };
}

OpenFilesResult open_files_dialog(ProcessRunner& runner, OpenFilesRequest const& request)
{
    char const* home = std::getenv("HOME");
    // kdialog starts in HOME only when it is an absolute path, and in the current folder
    // otherwise.
    std::string start_folder = home && *home == '/' ? home : ".";
    struct Tool {
        char const* name;
        std::vector<std::string> arguments;
    };
    Tool const tools[] = { { "zenity", zenity_arguments(request) }, { "kdialog", kdialog_arguments(request, start_folder) } };
    for (auto const& tool : tools) {
        // A tool that can't be found, or whose run fails, passes control to the next one, so
        // zenity is preferred whenever it runs.
        auto program = runner.find_program(tool.name);
        if (!program)
            continue;
        auto output = runner.run(*program, tool.arguments);
        if (!output)
            continue;
        // Both tools end with 1 on Cancel; any other failure counts as nothing picked too.
        if (output->exit_code != 0)
            return { OpenFilesResult::Outcome::Cancelled, {} };
        auto paths = split_lines(output->out);
        if (paths.empty())
            return { OpenFilesResult::Outcome::Cancelled, {} };
        return { OpenFilesResult::Outcome::Picked, std::move(paths) };
    }
    return { OpenFilesResult::Outcome::Unavailable, {} };
}

}
