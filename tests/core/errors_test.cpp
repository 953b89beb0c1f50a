/*
 * Pins the display text of each LoadError and StateError factory: a detail is appended after a
 * fixed prefix, or fills in the invalid phrase, and the truncated byte count never appears.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

using namespace vorla::core;

TEST(Errors, DisplayTexts)
{
    EXPECT_EQ(LoadError::not_recognized().text(), "not a recognized game file");
    EXPECT_EQ(LoadError::unsupported("mapper 5").text(), "unsupported: mapper 5");
    EXPECT_EQ(LoadError::corrupt("no PRG ROM").text(), "corrupt file: no PRG ROM");
    EXPECT_EQ(StateError::truncated(8).text(), "save state is truncated");
    EXPECT_EQ(StateError::mismatch().text(), "save state is from a different core or version");
    EXPECT_EQ(StateError::invalid("CPU run state").text(), "save state has an invalid CPU run state");
}
