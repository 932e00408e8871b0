#pragma once
// Runs a piece of a test in a child process whose processor time is limited:
// code that would spin for good is killed there instead of holding the test
// up, and the test fails on the child's end rather than hanging.
#include <functional>
#include <string>
#include <vector>

namespace extract::test {

// The text body returns in the child, or "child failed" when the child did
// not end normally (killed, or body threw). The child ends without running
// the test program's exit handlers.
std::string InChild(const std::function<std::string()> &body);

// A run's log as text, one entry a line.
std::string LogText(const std::vector<std::string> &log);

} // namespace extract::test
