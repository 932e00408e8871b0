#include "Rar4Names.h"

#include <algorithm>
#include <cstdint>

namespace extract {

namespace {

void AppendUtf8(std::string &text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xc0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xe0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// The Unicode form of a name, stored after its 8-bit form and a NUL: a high
// byte shared by the name, then per four characters a byte of four 2-bit
// modes: a byte (0), a byte under the shared high byte (1), two bytes (2),
// or a run copied from the 8-bit form (3; with its top bit set, each byte
// shifted by a correction, under the shared high byte).
std::u16string DecodedUnicodeName(std::string_view plain, std::string_view encoded) {
    const auto byte = [&encoded](std::size_t at) -> char16_t {
        return static_cast<unsigned char>(encoded[at]);
    };
    std::u16string name;
    if (encoded.empty())
        return name;
    std::size_t at = 0;
    const char16_t high = static_cast<char16_t>(byte(at++) << 8);
    unsigned flags = 0, flagBits = 0;
    while (at < encoded.size()) {
        if (flagBits == 0) {
            flags = byte(at++);
            flagBits = 8;
            if (at >= encoded.size())
                break;
        }
        const unsigned mode = (flags >> 6) & 3;
        if (mode == 0) {
            name += byte(at++);
        } else if (mode == 1) {
            name += static_cast<char16_t>(byte(at++) | high);
        } else if (mode == 2) {
            if (at + 1 >= encoded.size())
                break;
            name += static_cast<char16_t>(byte(at) | (byte(at + 1) << 8));
            at += 2;
        } else {
            const unsigned length = byte(at++);
            const bool corrected = length & 0x80;
            if (corrected && at >= encoded.size())
                break;
            const unsigned char correction = corrected ? static_cast<unsigned char>(byte(at++)) : 0;
            for (unsigned n = (length & 0x7f) + 2; n > 0 && name.size() < plain.size(); --n) {
                const auto source = static_cast<unsigned char>(plain[name.size()]);
                name += corrected ? static_cast<char16_t>(((source + correction) & 0xff) | high)
                                  : static_cast<char16_t>(source);
            }
        }
        flags = (flags << 2) & 0xff;
        flagBits -= 2;
    }
    return name;
}

std::string Utf8Of(const std::u16string &name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::uint32_t code = name[i];
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < name.size() && name[i + 1] >= 0xdc00 &&
            name[i + 1] < 0xe000)
            code = 0x10000 + ((code - 0xd800) << 10) + (name[++i] - 0xdc00);
        AppendUtf8(text, code);
    }
    return text;
}

} // namespace

std::string Rar4EntryName(std::string_view stored, bool unicode, unsigned host) {
    constexpr unsigned LastWindowsHost = 2; // MS-DOS 0, OS/2 1, Windows 2
    const std::size_t nul = stored.find('\0');
    std::string name(stored.substr(0, nul));
    if (unicode && nul != std::string_view::npos) {
        const std::u16string wide = DecodedUnicodeName(name, stored.substr(nul + 1));
        if (!wide.empty())
            name = Utf8Of(wide);
    }
    if (host <= LastWindowsHost)
        std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

} // namespace extract
