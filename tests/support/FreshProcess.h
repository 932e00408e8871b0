#pragma once
// Runs part of a test in a fresh process, for what a process shows only once
// (a window's very first showing, the end of the application's loops): the
// test executable is started again running only the current test, which
// reaches this call after its fixture's set-up and runs the body there.
#include <functional>

namespace testsupport {

// Runs body in the fresh process; a failure there fails the current test.
// Temporary folders the fresh process makes are removed here.
void InFreshProcess(const std::function<void()> &body);

} // namespace testsupport
