// The least any program built on the UnRAR library does to extract an
// archive: open it, then read each header and extract its entry, with the two
// callbacks the installer registers doing nothing but letting the library go
// on. The installation benchmark times it as the limit of such a program.
//
//   qvx_bench_library_loop ARCHIVE DESTINATION
//
// Prints "entries=N" (headers read) and ends with status 0 when the archive
// ended as it should, 1 otherwise.
#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <strings.h>
#include <unrar/dll.hpp>

namespace {

// Answers a missing volume with "stop" (there is nothing to go on with) and
// the opening of the next one with "go on".
int CALLBACK OnChangeVolume(char *, int mode) {
    return mode == RAR_VOL_NOTIFY ? 1 : 0;
}

int CALLBACK OnProcessData(unsigned char *, int) {
    return 1;
}

// The library converts entry names with the C library's multibyte functions;
// a UTF-8 character type makes them reach the disk as the installer writes
// them.
void UseUtf8CharacterType() {
    std::setlocale(LC_ALL, "");
    if (strcasecmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Extracts every entry; returns the number of headers read, or -1 when a
// header read or an extraction failed.
long ExtractEntries(HANDLE archive, char *destination) {
    // One header record (about 14 KB) reused for every read, as the installer
    // does; its comment and link-target buffers stay null.
    static RARHeaderDataEx header{};
    long entries = 0;
    int result;
    while ((result = RARReadHeaderEx(archive, &header)) == 0) {
        ++entries;
        if (RARProcessFile(archive, RAR_EXTRACT, destination, nullptr) != 0)
            return -1;
    }
    return result == ERAR_END_ARCHIVE ? entries : -1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE DESTINATION\n", argv[0]);
        return 2;
    }
    UseUtf8CharacterType();
    RAROpenArchiveDataEx open{};
    open.ArcName = argv[1];
    open.OpenMode = RAR_OM_EXTRACT;
    HANDLE archive = RAROpenArchiveEx(&open);
    if (open.OpenResult != 0) {
        std::fprintf(stderr, "cannot open %s: error %u\n", argv[1], open.OpenResult);
        return 1;
    }
    RARSetChangeVolProc(archive, OnChangeVolume);
    RARSetProcessDataProc(archive, OnProcessData);
    const long entries = ExtractEntries(archive, argv[2]);
    RARCloseArchive(archive);
    std::printf("entries=%ld\n", entries);
    return entries < 0 ? 1 : 0;
}
