#pragma once
// A named pipe that no test can hang on. A writer thread waits for readers to
// open the pipe and hands each of them the contents. Code that must leave
// pipes alone therefore never blocks even if it opens one and waits: it gets
// the contents and the test sees them. Release() (or the destructor) stops the
// writer, opening the pipe itself so the writer never waits for good either.
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

class UnreadPipe {
  public:
    UnreadPipe(std::string path, std::string contents)
        : path_(std::move(path)), contents_(std::move(contents)) {
        // A reader that opened and closed again must not end the test process.
        std::signal(SIGPIPE, SIG_IGN);
        created_ = mkfifo(path_.c_str(), 0600) == 0;
        if (created_)
            writer_ = std::thread([this] {
                for (;;) {
                    const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
                    if (fd < 0 || stop_) {
                        if (fd >= 0)
                            close(fd);
                        return;
                    }
                    ++opened_;
                    [[maybe_unused]] const ssize_t ignored =
                        write(fd, contents_.data(), contents_.size());
                    close(fd);
                }
            });
    }
    ~UnreadPipe() { Release(); }
    UnreadPipe(const UnreadPipe &) = delete;
    UnreadPipe &operator=(const UnreadPipe &) = delete;

    bool Created() const { return created_; }
    // How many times a reader opened the pipe.
    int TimesOpened() const { return opened_; }

    void Release() {
        if (!writer_.joinable())
            return;
        stop_ = true;
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (fd >= 0)
            close(fd);
    }

  private:
    std::string path_;
    std::string contents_;
    bool created_ = false;
    std::atomic<bool> stop_ = false;
    std::atomic<int> opened_ = 0;
    std::thread writer_;
};

} // namespace testsupport
