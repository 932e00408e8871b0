/*
 * Reads one value from an INI-style profile text. FindProfileValue walks the lines, tracking
 * whether it is inside the first section of the wanted name, and returns the first matching key's
 * value, trimmed and unquoted. GetPrivateProfileString reads the file through ReadWholeFile, falls
 * back to the default and copies the result into a caller's buffer. ReadString wraps that with a
 * 1024-byte buffer.
 */
#include "ProfileReader.h"

#include "SystemServices.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trimmed(const std::string &text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// Only a matching pair around the whole value is removed; "a' stays as it is.
std::string WithoutQuotes(const std::string &value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The next line of text from at on, without its end (LF, CR LF or a lone CR);
// moves at past the end.
std::string_view NextLine(std::string_view text, std::size_t &at) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end;
    // A CR right before an LF is taken with it as one line end, so CR LF never yields an extra
    // empty line.
    if (at < text.size() && text[at] == '\r')
        ++at;
    if (at < text.size() && text[at] == '\n')
        ++at;
    return line;
}

} // namespace

std::optional<std::string> FindProfileValue(std::string_view contents, const std::string &section,
                                            const std::string &key) {
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    // A UTF-8 byte order mark is skipped so it does not stick to the first line's text.
    std::size_t at = contents.substr(0, ByteOrderMark.size()) == ByteOrderMark ? 3 : 0;
    bool inSection = false;
    bool sectionSeen = false;
    while (at < contents.size()) {
        const std::string text = Trimmed(std::string(NextLine(contents, at)));
        if (text.empty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            // A header without ']' takes the rest of the line as its name: '[ Main ' gives 'Main'.
            const std::string name =
                Trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // Only the first section of a name counts, as with duplicate keys.
            inSection = !sectionSeen && SameName(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        // Names match ignoring ASCII case only; the first matching key returns at once, so a later
        // duplicate in the section is never seen.
        if (SameName(Trimmed(text.substr(0, equals)), key))
            return WithoutQuotes(Trimmed(text.substr(equals + 1)));
    }
    return std::nullopt;
}

std::size_t GetPrivateProfileString(const std::string &section, const std::string &key,
                                    const std::string &defaultValue, char *buffer, std::size_t size,
                                    const std::string &path) {
    // Nothing is written when there is no room even for the terminator.
    if (buffer == nullptr || size == 0)
        return 0;
    const std::optional<std::string> contents = ReadWholeFile(path);
    const std::string value = (contents ? FindProfileValue(*contents, section, key) : std::nullopt)
                                  .value_or(defaultValue);
    // One byte is kept for the terminator: with size 4, the value 'hello' is copied as 'hel' and 3
    // is returned.
    const std::size_t copied = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), copied);
    buffer[copied] = '\0';
    return copied;
}

std::string ProfileReader::ReadString(const std::string &section, const std::string &key,
                                      const std::string &defaultValue) const {
    char buffer[1024];
    const std::size_t copied =
        GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer, path_);
    // Built from the count rather than up to a NUL, so a value holding a zero byte keeps its
    // copied length; values over 1023 bytes are cut.
    return std::string(buffer, copied);
}

} // namespace platform
