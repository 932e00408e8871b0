#pragma once
// Reader for classic profile files ("[SECTION]" headers and key=value lines).
//
// Choices: section and key names are matched without regard to ASCII letter
// case; white space around names and values is trimmed; a value wrapped in a
// matching pair of double or single quotes loses them; lines starting with ';'
// are comments; the first of duplicate keys (or sections) wins; LF, CR LF and
// a lone CR each end a line, and a missing final newline is accepted; a UTF-8
// byte-order mark at the very start of the file is skipped. Only a regular
// file is read (a named pipe or device counts as missing, and never blocks the
// reader). The file is read afresh at every call.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Copies the value of key in section of the file at path (or defaultValue when
// the file, the section or the key is missing) into buffer, cut to size - 1
// bytes and NUL-terminated; returns the number of bytes copied, terminator not
// counted. A key present with an empty value gives the empty text.
std::size_t GetPrivateProfileString(const std::string &section, const std::string &key,
                                    const std::string &defaultValue, char *buffer, std::size_t size,
                                    const std::string &path);

// The value of key in section of a profile's contents, whole (not cut), or
// nothing when the section or key is missing.
std::optional<std::string> FindProfileValue(std::string_view contents, const std::string &section,
                                            const std::string &key);

// A profile reader bound to one file; creating it touches no file.
class ProfileReader {
  public:
    explicit ProfileReader(std::string path) : path_(std::move(path)) {}

    // The value as the reader above reports it through a 1024-byte buffer.
    std::string ReadString(const std::string &section, const std::string &key,
                           const std::string &defaultValue) const;

  private:
    std::string path_;
};

} // namespace platform
