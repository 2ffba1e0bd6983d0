// CP437 through Unicode into the locale's encoding with iconv, ASCII look-alikes where it fails.
#include "frontends/terminal/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include "platform/cp437.h"

namespace outro {

namespace {

// Printable ASCII that looks most like each CP437 character outside it: the graphic symbols of
// 0-31, then 127-255.
constexpr std::string_view kLowStandIns = " @@****o*o*MF##*><|!PS-|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    ".:#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8pen"
    "=+><()/~o..vn2# ";
static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 129);

char stand_in(std::uint8_t code) {
  if (code < 32) return kLowStandIns[code];
  if (code >= 127) return kHighStandIns[code - 127];
  return static_cast<char>(code);
}

bool is_utf8(std::string_view codeset) { return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8"; }

}  // namespace

TerminalCharset::TerminalCharset(std::string_view codeset) : utf8_(is_utf8(codeset)) {
  iconv_t to_locale = utf8_ ? reinterpret_cast<iconv_t>(-1) : iconv_open(std::string(codeset).c_str(), "UTF-8");
  for (int code = 0; code < 256; ++code) {
    std::string& bytes = bytes_[static_cast<std::size_t>(code)];
    std::string utf8;
    append_utf8(utf8, cp437_to_unicode(static_cast<std::uint8_t>(code)));
    if (utf8_) {
      bytes = utf8;
      continue;
    }
    if (to_locale != reinterpret_cast<iconv_t>(-1)) {
      char converted[8];
      char* in = utf8.data();
      std::size_t in_left = utf8.size();
      char* out = converted;
      std::size_t out_left = sizeof converted;
      iconv(to_locale, nullptr, nullptr, nullptr, nullptr);
      if (iconv(to_locale, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) && in_left == 0) {
        bytes.assign(converted, sizeof converted - out_left);
        continue;
      }
    }
    bytes.assign(1, stand_in(static_cast<std::uint8_t>(code)));
  }
  if (to_locale != reinterpret_cast<iconv_t>(-1)) iconv_close(to_locale);
}

TerminalCharset TerminalCharset::of_environment() {
  // A locale object of its own, so that the program's global locale stays as it is.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (!locale) return TerminalCharset("ANSI_X3.4-1968");  // a locale that does not exist here
  TerminalCharset charset(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return charset;
}

std::string TerminalCharset::convert(std::string_view cp437) const {
  std::string out;
  for (const char c : cp437) out += bytes_of(static_cast<std::uint8_t>(c));
  return out;
}

}  // namespace outro
