// The tools run as a user runs them. A file a tool cannot read, or an output it cannot write,
// ends it with a message naming the file and the system's reason, and a status that is not 0.

#include "gb/rom_builder.h"
#include "md/rom_builder.h"
#include "support/nes_program.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

// The process's own environment, a null-terminated array of "NAME=value" strings.
extern char** environ;

using namespace vorla::test;
namespace fs = std::filesystem;

namespace {

// Copies environ into strings, so each tool runs with the same variables as the test itself.
std::vector<std::string> own_environment()
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    return environment;
}

}

TEST(Tools, AFileThatCannotBeReadOrWrittenIsNamedWithTheReason)
{
    // Every input and output lives under temp.path, which is also each tool's working folder.
    TempFolder temp;
    auto const& folder = temp.path;
    // Readable images for each system let a case aim the failure at a second argument, such as a
    // reference file or an output, instead of the game.
    write_file(folder / "game.nes", program_image(Program { .reset = { 0x4C, 0x00, 0xC0 } }));
    write_file(folder / "game.gb", build_image(GbImage {}));
    write_file(folder / "game.md", MdRom().bytes);
    // A tool given this path must refuse it with the "Is a directory" reason.
    fs::create_directory(folder / "a folder");
    auto missing = (folder / "missing").string();
    // The parent folder does not exist, so opening this path for writing fails with "No such file
    // or directory".
    auto unwritable = (folder / "no such folder" / "out.png").string();
    auto game = [&](char const* name) { return (folder / name).string(); };
    // Tools are run by full path under VORLA_TOOLS_DIR, not looked up through PATH.
    auto tool = [](char const* name) { return (fs::path(VORLA_TOOLS_DIR) / name).string(); };

    struct Case {
        std::vector<std::string> arguments;
        std::string named; // the file the message names
        // The system's text, expected right after the named path and a colon.
        std::string reason;
    };
    std::string const no_file = "No such file or directory";
    std::string const a_folder = "Is a directory";
    Case const cases[] = {
        { { tool("nes-bench"), missing }, missing, no_file },
        { { tool("nes-bench"), game("a folder") }, game("a folder"), a_folder },
        { { tool("nes-romtest"), "frames", missing, "1" }, missing, no_file },
        { { tool("nes-romtest"), "golden", game("game.nes"), missing }, missing, no_file },
        { { tool("nes-romtest"), "frames", game("game.nes"), "1", unwritable }, unwritable, no_file },
        { { tool("gb-bench"), missing }, missing, no_file },
        { { tool("gb-run"), missing }, missing, no_file },
        { { tool("gb-run"), game("game.gb"), "--frames", "1", "--ref", missing }, missing, no_file },
        { { tool("gb-run"), game("game.gb"), "--frames", "1", "--ref", game("a folder") }, game("a folder"), a_folder },
        { { tool("gb-run"), game("game.gb"), "--frames", "1", "--png", unwritable }, unwritable, no_file },
        { { tool("md-bench"), missing }, missing, no_file },
        { { tool("md-run"), missing, "1", game("out.png") }, missing, no_file },
        { { tool("md-run"), game("game.md"), "1", unwritable }, unwritable, no_file },
        { { tool("doom-bench"), missing }, missing, no_file },
        { { tool("doom-bench"), game("a folder") }, game("a folder"), a_folder },
    };
    for (auto const& c : cases) {
        std::string shown;
        for (auto const& argument : c.arguments)
            shown += (shown.empty() ? "" : " ") + argument;
        auto end = run_program(c.arguments, own_environment(), folder);
        ASSERT_TRUE(end) << "cannot start " << shown;
        // The tool must have exited by itself, not been killed by a signal, and with a nonzero
        // code.
        EXPECT_TRUE(end->exited && end->exit_code != 0) << shown << " ended with " << end->exit_code << ":\n" << end->err;
        // The trailing newline makes the reason end its line, so a reason followed by more text on
        // the same line fails the check.
        EXPECT_NE(end->err.find(c.named + ": " + c.reason + "\n"), std::string::npos) << shown << ":\n" << end->err;
    }
    // out.png in the folder is the output named in the md-run case whose input is missing, so its
    // absence shows that tool stopped before writing anything.
    EXPECT_FALSE(fs::exists(folder / "out.png"));
}
