/*
 * Exercises the system process runner: find_program turns a bare program name into a path, run
 * executes it with an argument vector and returns its exit code and output, and start launches it.
 * Each call yields an error value rather than throwing when the program is absent.
 */
#include "app/process.h"

#include <gtest/gtest.h>

using namespace vorla::app;

TEST(Process, ArgumentsReachTheProgramUntouched)
{
    auto runner = system_process_runner();
    auto printf_path = runner->find_program("printf");
    ASSERT_TRUE(printf_path);
    // Shell syntax in an argument stays text: nothing parses the command line.
    auto output = runner->run(*printf_path, { "%s|%s", "a b; echo no", "$(id) `id` > /tmp/x" });
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(output->exit_code, 0);
    EXPECT_EQ(output->out, "a b; echo no|$(id) `id` > /tmp/x");

    // A nonzero exit is still a successful run; only a failure to launch gives an error.
    auto false_path = runner->find_program("false");
    ASSERT_TRUE(false_path);
    auto failed = runner->run(*false_path, {});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->exit_code, 1);
}

TEST(Process, MissingPrograms)
{
    auto runner = system_process_runner();
    EXPECT_FALSE(runner->find_program("vorla-no-such-program"));
    EXPECT_FALSE(runner->find_program("../bin/sh")) << "names only, never paths";
    EXPECT_FALSE(runner->run("/nonexistent/program", {}));
    auto started = runner->start("/nonexistent/program", { "--play", "0123456789abcdef" });
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find("/nonexistent/program"), std::string::npos);
    auto true_path = runner->find_program("true");
    ASSERT_TRUE(true_path);
    EXPECT_TRUE(runner->start(*true_path, {}));
}
