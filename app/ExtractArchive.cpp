// Extracts an archive through the installer's own extraction run, without a
// window, so that a release can be checked the way the installer will unpack
// it (scripts/make-release).
//
//   qvx_extract_archive ARCHIVE DESTINATION [TOTAL_BYTES]
//
// ARCHIVE is the first volume; DESTINATION an existing folder. With
// TOTAL_BYTES (the unpacked size of everything in the archive) the progress
// lines say how far the whole run has got. Progress goes to standard output,
// one line per volume, and one per whole percent (or per entry without
// TOTAL_BYTES); every message the run would show in a box goes to standard
// error. Exit code 0 only when the run ended normally and showed no message.
// Before the run, the destination's room is checked as the installer checks
// it: when it is short, the installer's sentence goes to standard error, the
// exit code is 1 and nothing is written.
#include "config/InstallerState.h"
#include "extract/ArchiveLibrary.h"
#include "extract/ExtractionRun.h"
#include "extract/NeededRoom.h"
#include "extract/ProgressView.h"
#include "extract/RunState.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The message boxes' lone carriage returns break their lines; on a console
// they become spaces, so each message stays one line.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

class ConsoleProgress : public extract::ProgressView {
  public:
    explicit ConsoleProgress(std::uint64_t totalBytes) : totalBytes_(totalBytes) {}

    bool Failed() const { return failed_ || title_ != "Done!"; }

    void SetTitle(const std::string &text) override {
        title_ = text;
        if (text != "Done!")
            std::printf("%s\n", OneLine(text).c_str());
    }

    void SetEntryName(const std::string &text) override {
        // The entry before this one is whole by now.
        doneBytes_ += currentBytes_;
        currentBytes_ =
            static_cast<std::uint64_t>(std::max<std::int64_t>(extract::RunState.EntrySize, 0));
        ++entries_;
        if (totalBytes_ == 0)
            std::printf("entry %llu: %s\n", static_cast<unsigned long long>(entries_),
                        OneLine(text).c_str());
        Report();
    }

    void SetBarPosition(int position) override {
        position_ = std::clamp(position, 0, 100);
        Report();
    }

    bool IsCancelRequested() override { return false; }

    void ShowError(const std::string &text) override {
        failed_ = true;
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", OneLine(text).c_str());
    }

  private:
    // One line per whole percent of the total, when the total is known. The
    // bar goes back to 0 before the next entry is named, so the figure only
    // ever grows.
    void Report() {
        if (totalBytes_ == 0)
            return;
        const std::uint64_t written =
            doneBytes_ + currentBytes_ * static_cast<unsigned>(position_) / 100;
        const int percent =
            static_cast<int>(std::min<std::uint64_t>(written * 100 / totalBytes_, 100));
        if (percent <= shownPercent_)
            return;
        shownPercent_ = percent;
        std::printf("%d%%\n", percent);
        std::fflush(stdout);
    }

    std::uint64_t totalBytes_;
    std::uint64_t doneBytes_ = 0;
    std::uint64_t currentBytes_ = 0;
    std::uint64_t entries_ = 0;
    int position_ = 0;
    int shownPercent_ = -1;
    std::string title_;
    bool failed_ = false;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE DESTINATION [TOTAL_BYTES]\n", argv[0]);
        return 2;
    }
    // As the installer does at start-up: entry names reach the disk as UTF-8
    // whatever locale this was started in.
    extract::UseUtf8CharacterType();
    const std::uint64_t totalBytes = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 0;
    config::InstallerState.ArchivePath = argv[1];
    config::InstallerState.DestinationFolder = argv[2];
    const std::atomic<bool> goOn = false;
    if (const auto entries = extract::ReadArchiveEntries(argv[1], goOn))
        if (const auto shortage = extract::RoomShortage(*entries, argv[2])) {
            std::fprintf(stderr, "%s\n", shortage->c_str());
            return 1;
        }
    ConsoleProgress view(totalBytes);
    extract::RunExtraction(view);
    std::fflush(stdout);
    return view.Failed() ? 1 : 0;
}
