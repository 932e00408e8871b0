#include "FreshProcess.h"

#include "TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace testsupport {
namespace {

// Runs the body and ends the fresh process without its clean-up (its windows
// and fixtures are still live): 0 when the body passed. The fresh process
// reports nothing itself, so its failures go to its error output, which the
// failure report here shows.
[[noreturn]] void RunAndExit(const std::function<void()> &body) {
    body();
    const ::testing::TestResult &result =
        *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const ::testing::TestPartResult &part = result.GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "",
                         part.line_number(), part.message());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result.Failed() ? 1 : 0);
}

} // namespace

void InFreshProcess(const std::function<void()> &body) {
    // The fresh process ends without its destructors: its temporary folders
    // go below one that this process removes.
    const TempDir scratch;
    const char *old = std::getenv("TMPDIR");
    const std::optional<std::string> previous =
        old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    setenv("TMPDIR", scratch.Str().c_str(), 1);
    // "threadsafe" starts the executable anew instead of forking this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(body), ::testing::ExitedWithCode(0), "");
    if (previous)
        setenv("TMPDIR", previous->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace testsupport
