#include "VolumeNames.h"

#include "extract/ArchiveFormat.h"
#include "platform/system/SystemServices.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <strings.h>
#include <system_error>

namespace extract {

namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsSelfExtractorExtension(const std::string &extension) {
    return strcasecmp(extension.c_str(), "exe") == 0 || strcasecmp(extension.c_str(), "sfx") == 0;
}

// data.part9.rar -> data.part10.rar; no digits at all: the name's first
// character counts up (data.rar -> eata.rar), as the library does.
std::string NextByNumber(std::string name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        name += ".rar";
    else if (dot + 1 == name.size() || IsSelfExtractorExtension(name.substr(dot + 1)))
        name = name.substr(0, dot) + ".rar";
    std::size_t at = name.size();
    while (at > 0 && !IsDigit(name[at - 1]))
        --at;
    if (at == 0) {
        ++name[0];
        return name;
    }
    for (std::size_t digit = at - 1;; --digit) {
        if (name[digit] != '9') {
            ++name[digit];
            return name;
        }
        name[digit] = '0';
        if (digit == 0 || !IsDigit(name[digit - 1])) {
            name.insert(digit, "1");
            return name;
        }
    }
}

// data.rar -> data.r00 -> data.r01 ... data.r99 -> data.s00.
std::string NextByExtension(const std::string &name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name + ".r00";
    std::string extension = name.substr(dot + 1);
    if (extension.empty() || IsSelfExtractorExtension(extension)) {
        extension = "r00";
    } else if (extension.size() >= 3 && IsDigit(extension[1]) && IsDigit(extension[2])) {
        for (std::size_t at = extension.size() - 1;; --at) {
            if (extension[at] != '9') {
                ++extension[at];
                break;
            }
            if (at == 0) {
                extension[at] = 'a';
                break;
            }
            extension[at] = '0';
        }
    } else {
        extension = extension.substr(0, 1) + "00";
    }
    return name.substr(0, dot + 1) + extension;
}

// How the library names the volume after this one: nothing when the file is
// no RAR archive (the library stops there).
std::optional<bool> UsesNewNumbering(const std::string &volumePath) {
    constexpr int MainHeader = 0x73;
    constexpr unsigned NewNumbering = 0x0010;
    const platform::ReadOnlyFile file(volumePath);
    const ArchiveStart start = FindArchiveStart(file);
    if (start.Format == RarFormat::Rar5)
        return true;
    if (start.Format != RarFormat::Rar4)
        return std::nullopt;
    // CRC16, type, flags: a main header that cannot be read names its
    // volumes the old way.
    const std::string header = file.ReadAt(start.FirstBlock, 5);
    return header.size() == 5 && static_cast<unsigned char>(header[2]) == MainHeader &&
           (LittleEndian(header, 3, 2) & NewNumbering);
}

} // namespace

std::string NextVolumeName(const std::string &volumePath, bool newNumbering) {
    const std::size_t nameStart = volumePath.rfind('/') + 1; // 0 without a folder
    const std::string name = volumePath.substr(nameStart);
    return volumePath.substr(0, nameStart) +
           (newNumbering ? NextByNumber(name) : NextByExtension(name));
}

std::optional<std::string> VolumeAfter(const std::string &volumePath) {
    const std::optional<bool> newNumbering = UsesNewNumbering(volumePath);
    if (!newNumbering)
        return std::nullopt;
    return NextVolumeName(volumePath, *newNumbering);
}

std::optional<std::string> FirstVolumeNotAFile(const std::string &firstVolume) {
    // Names only grow, but a name seen before ends the walk all the same.
    std::set<std::string> seen;
    std::string volume = firstVolume;
    while (seen.insert(volume).second && volume.find('\0') == std::string::npos) {
        std::error_code error;
        if (!std::filesystem::exists(volume, error))
            return std::nullopt;
        if (!platform::FileExists(volume))
            return volume;
        const std::optional<std::string> next = VolumeAfter(volume);
        if (!next)
            return std::nullopt;
        volume = *next;
    }
    return std::nullopt;
}

} // namespace extract
