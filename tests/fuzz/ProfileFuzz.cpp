// Fuzz target over the profile reader and the path helpers. The reader's
// documented rules are checked against a model written the other way round:
// the model first turns every line end into LF and then splits, where the
// reader walks the text line by line. The path helpers are checked against
// the properties their contracts state.
//
// Input: the first byte picks the key looked up, the rest is the profile's
// contents (and, for the path helpers, a path).
#include "config/PathHelpers.h"
#include "platform/system/ProfileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string Lowered(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Stripped(const std::string &text) {
    const char *blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> Lines(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    text = Replaced(Replaced(text, "\r\n", "\n"), "\r", "\n");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::optional<std::string> ModelValue(const std::string &contents, const std::string &section,
                                      const std::string &key) {
    bool sectionFound = false;
    bool inside = false;
    for (const std::string &raw : Lines(contents)) {
        const std::string line = Stripped(raw);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const std::string name = Stripped(line.substr(1, line.find(']') - 1));
            inside = !sectionFound && Lowered(name) == Lowered(section);
            sectionFound = sectionFound || inside;
        } else if (inside && line.find('=') != std::string::npos) {
            const std::size_t equals = line.find('=');
            if (Lowered(Stripped(line.substr(0, equals))) != Lowered(key))
                continue;
            std::string value = Stripped(line.substr(equals + 1));
            const bool quoted = value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                                value.back() == value[0];
            return quoted ? value.substr(1, value.size() - 2) : value;
        }
    }
    return std::nullopt;
}

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckPathHelpers(const std::string &path) {
    const std::string withSeparator = config::WithTrailingSeparator(path);
    Require(withSeparator.back() == '/');
    Require(withSeparator.compare(0, path.size(), path) == 0);
    Require(withSeparator.size() == path.size() + (!path.empty() && path.back() == '/' ? 0 : 1));

    const std::string folder = config::FolderPart(path);
    const std::size_t slash = path.rfind('/');
    const std::string rest = slash == std::string::npos ? path : path.substr(slash + 1);
    Require(folder + rest == path);
    Require(folder.empty() || folder.back() == '/');
    Require(config::FileNamePart(path) == rest.substr(0, 255));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    static const char *const keys[] = {"SOURCE", "source", "TITLEMAIN", "A", ""};
    const std::string key = keys[data[0] % (sizeof keys / sizeof *keys)];
    const std::string contents(reinterpret_cast<const char *>(data + 1), size - 1);

    Require(platform::FindProfileValue(contents, "FLAGS", key) ==
            ModelValue(contents, "FLAGS", key));
    CheckPathHelpers(contents);
    return 0;
}
