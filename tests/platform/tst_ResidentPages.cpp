// Releasing the resident pages of clean file mappings: they leave the
// resident set and come back unchanged; pages the process changed, writable
// and shared mappings stay as they are.
#include "platform/ResidentPages.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t Size = 256 * 1024;

// Resident kilobytes of the mapping starting at address, from the kernel's
// own account.
long ResidentKbAt(const void *address) {
    std::ifstream smaps("/proc/self/smaps");
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "%lx-", reinterpret_cast<unsigned long>(address));
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind(wanted, 0) == 0)
            inside = true;
        else if (inside && line.rfind("Rss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return -1;
}

std::string Pattern() {
    std::string bytes(Size, '\0');
    for (std::size_t i = 0; i < Size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    return bytes;
}

class ResidentPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fd = open(dir.Write("data.bin", Pattern()).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override { close(fd); }

    // Maps the file and touches every page.
    char *Map(int protection, int flags) {
        void *at = mmap(nullptr, Size, protection, flags, fd, 0);
        EXPECT_NE(at, MAP_FAILED);
        volatile char sum = 0;
        for (std::size_t i = 0; i < Size; i += 4096)
            sum = sum + static_cast<char *>(at)[i];
        return static_cast<char *>(at);
    }

    testsupport::TempDir dir;
    int fd = -1;
};

TEST_F(ResidentPagesTest, ReadOnlyPagesLeaveTheResidentSetAndComeBackUnchanged) {
    char *mapped = Map(PROT_READ, MAP_PRIVATE);
    const long before = ResidentKbAt(mapped);
    ASSERT_EQ(before, static_cast<long>(Size / 1024));
    EXPECT_GE(platform::ReleaseCleanFilePages(), Size);
    EXPECT_EQ(ResidentKbAt(mapped), 0);
    EXPECT_EQ(std::string(mapped, Size), Pattern());
    munmap(mapped, Size);
}

TEST_F(ResidentPagesTest, ChangedWritableAndSharedMappingsStayAsTheyAre) {
    // Like relocated data made read-only after the loader wrote it.
    char *changed = Map(PROT_READ | PROT_WRITE, MAP_PRIVATE);
    changed[5000] = 'X';
    ASSERT_EQ(mprotect(changed, Size, PROT_READ), 0);
    char *writable = Map(PROT_READ | PROT_WRITE, MAP_PRIVATE);
    char *shared = Map(PROT_READ, MAP_SHARED);
    const long kept[] = {ResidentKbAt(changed), ResidentKbAt(writable), ResidentKbAt(shared)};

    platform::ReleaseCleanFilePages();
    EXPECT_EQ(changed[5000], 'X');
    EXPECT_EQ(ResidentKbAt(changed), kept[0]);
    EXPECT_EQ(ResidentKbAt(writable), kept[1]);
    EXPECT_EQ(ResidentKbAt(shared), kept[2]);
    std::string expected = Pattern();
    expected[5000] = 'X';
    EXPECT_EQ(std::string(changed, Size), expected);
    for (char *mapped : {changed, writable, shared})
        munmap(mapped, Size);
}

} // namespace
