/*
 * Forks a child that runs a test body under a processor-time limit and sends the body's text back
 * through a pipe. The parent reads the pipe until end of file, waits for the child, and keeps the
 * text only when the child exited with status zero.
 */
#include "ChildRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace extract::test {

namespace {

// Far beyond what any of these bodies needs, even under the sanitizers.
constexpr rlim_t CpuSeconds = 60;

// Loops because write may take only part of the text; a zero or negative return gives false.
bool WriteAll(int fd, const std::string &text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string InChild(const std::function<std::string()> &body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // The soft limit sends SIGXCPU, which ends the child by default; past the hard limit, one
        // second later, the child is killed outright.
        const rlimit cpu{CpuSeconds, CpuSeconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        bool written = false;
        try {
            written = WriteAll(pipeEnds[1], body());
        } catch (...) {
        }
        _exit(written ? 0 : 3);
    }
    // Without closing the parent's copy of the write end, read would never see end of file.
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

std::string LogText(const std::vector<std::string> &log) {
    std::string text;
    for (const std::string &line : log)
        text += line + "\n";
    return text;
}

} // namespace extract::test
