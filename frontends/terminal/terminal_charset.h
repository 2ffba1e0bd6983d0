// The bytes that show each CP437 character in the terminal's character set: UTF-8, the locale's
// own encoding, or an ASCII stand-in for what that encoding lacks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace outro {

class TerminalCharset {
 public:
  // For the character set named by nl_langinfo(CODESET) ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968").
  explicit TerminalCharset(std::string_view codeset);
  // For the locale of the environment (LC_ALL, LC_CTYPE, LANG).
  static TerminalCharset of_environment();

  bool utf8() const { return utf8_; }
  const std::string& bytes_of(std::uint8_t code) const { return bytes_[code]; }
  // The CP437 text in this character set.
  std::string convert(std::string_view cp437) const;

 private:
  bool utf8_ = false;
  std::array<std::string, 256> bytes_;
};

}  // namespace outro
