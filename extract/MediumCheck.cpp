/*
 * Tells whether a failure the library reported came from the medium rather than the archive.
 * FailedWhereLibraryStopped takes the library's offset in the volume from the reader. It first
 * accepts a failure the reader recorded near that offset, and only otherwise reads that window
 * again itself. CodeToSay applies this to BadData results alone.
 */
#include "MediumCheck.h"

#include "extract/ArchiveLibrary.h"
#include "platform/system/SystemServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace extract {

namespace {

// The probe reads the range again a piece at a time.
constexpr std::size_t ProbeChunk = 256 * 1024;

} // namespace

bool MediumCheck::FailedWhereLibraryStopped(const std::string &volumePath) const {
    const std::optional<std::int64_t> libraryOffset = reader_.LibraryOffsetIn(volumePath);
    return ReaderSawFailure(volumePath, libraryOffset) ||
           MediumFailsRange(volumePath, libraryOffset);
}

int MediumCheck::CodeToSay(int result, const std::string &volumePath) const {
    return result == BadData && FailedWhereLibraryStopped(volumePath) ? ReadFailed : result;
}

bool MediumCheck::ReaderSawFailure(const std::string &volumePath,
                                   std::optional<std::int64_t> libraryOffset) const {
    const std::optional<FailedRead> failure = reader_.MediumFailure();
    // Only a failure in the same volume and within the reach counts: with the library at 5 MiB, a
    // failure at 5.5 MiB counts and one at 7 MiB does not.
    return failure && libraryOffset && failure->Volume == volumePath &&
           std::abs(failure->Offset - *libraryOffset) <= MediumCheckReach;
}

bool MediumCheck::MediumFailsRange(const std::string &volumePath,
                                   std::optional<std::int64_t> libraryOffset) const {
    const platform::ReadOnlyFile file(volumePath);
    // This is checked before the offset, so a volume that no longer opens can count even when no
    // offset is known.
    if (!file.IsOpen())
        return IsMediumError(file.OpenError());
    // Without the library's place, the bytes it needed are not known.
    if (!libraryOffset)
        return false;
    const auto size = static_cast<std::int64_t>(file.Size());
    const std::int64_t end = std::min(size, *libraryOffset + MediumCheckReach);
    // The window is the offset plus or minus the reach, cut to the file: at 512 KiB in a 1 MiB
    // file it runs from 0 to 1 MiB.
    std::int64_t offset = std::clamp<std::int64_t>(*libraryOffset - MediumCheckReach, 0, end);
    const auto buffer = std::make_unique_for_overwrite<char[]>(ProbeChunk);
    while (offset < end) {
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(end - offset, ProbeChunk));
        const ssize_t got = read_(file.Descriptor(), buffer.get(), count, offset);
        // An interrupted read is tried again at the same offset.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return IsMediumError(errno);
        if (got == 0)
            return false; // cut short meanwhile: no medium failure
        offset += got;
    }
    return false;
}

} // namespace extract
