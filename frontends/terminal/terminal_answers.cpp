// The answers' forms: CSI ? Ps ; ... c (device attributes), CSI 6 ; height ; width t (cell size),
// CSI 4 ; height ; width t (text area), APC G ... ; OK ST (kitty graphics).
#include "frontends/terminal/terminal_answers.h"

#include <charconv>
#include <utility>
#include <vector>

namespace outro {

namespace {

constexpr std::string_view kCsi = "\x1b[", kApc = "\x1b_G", kSt = "\x1b\\";

// Whether `input` is a true start of `form` cut off at its end.
bool cut_off(std::string_view input, std::string_view form) {
  return input.size() < form.size() && form.substr(0, input.size()) == input;
}

// The numbers of "N;N;...", an empty one as 0 (kitty ends its device attributes with ';').
std::vector<int> numbers(std::string_view text) {
  std::vector<int> values;
  for (;;) {
    const std::size_t semicolon = text.find(';');
    const std::string_view number = text.substr(0, semicolon);
    int value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);  // only digits are there
    values.push_back(value);
    if (semicolon == std::string_view::npos) return values;
    text.remove_prefix(semicolon + 1);
  }
}

}  // namespace

std::string_view terminal_queries(bool multiplexer) {
  constexpr std::string_view kQueries = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t\x1b[c";
  return multiplexer ? kQueries.substr(kQueries.find(kSt) + kSt.size()) : kQueries;
}

void AnswerReader::asked() {
  gathering_ = {};
  awaited_ = true;
}

long AnswerReader::answer_at(std::string_view input, int columns, int rows) {
  if (input.rfind(kApc, 0) == 0) {
    const std::size_t end = input.find(kSt);
    if (end == std::string_view::npos) return -1;
    const std::string_view body = input.substr(kApc.size(), end - kApc.size());
    if (body.rfind("i=31;", 0) == 0) gathering_.kitty = body.substr(5) == "OK";
    return static_cast<long>(end + kSt.size());
  }
  if (cut_off(input, kApc) || input == "\x1b") return -1;
  if (input.rfind(kCsi, 0) != 0) return cut_off(input, kCsi) ? -1 : 0;
  const std::string_view rest = input.substr(kCsi.size());
  const bool attributes = !rest.empty() && rest[0] == '?';
  const std::size_t end = rest.find_first_not_of("0123456789;", attributes ? 1 : 0);
  if (end == std::string_view::npos) return -1;  // digits so far: the final byte is still to come
  const std::vector<int> values = numbers(rest.substr(attributes ? 1 : 0, end - (attributes ? 1 : 0)));
  const long length = static_cast<long>(kCsi.size() + end + 1);
  if (attributes && rest[end] == 'c' && !values.empty()) {
    // The first number is the terminal's class; the others what it has, 4 being sixel graphics.
    for (std::size_t i = 1; i < values.size(); ++i) gathering_.sixel |= values[i] == 4;
    answers_ = gathering_;
    done_ = true;
    awaited_ = false;
    return length;
  }
  if (!attributes && rest[end] == 't' && values.size() == 3 && (values[0] == 6 || values[0] == 4)) {
    const int height = values[1], width = values[2];
    if (values[0] == 6) {
      gathering_.cell_width = width;
      gathering_.cell_height = height;
    } else if (gathering_.cell_width == 0 && columns > 0 && rows > 0) {
      gathering_.cell_width = width / columns;
      gathering_.cell_height = height / rows;
    }
    return length;
  }
  return 0;  // a key's sequence (an arrow, a function key), or an answer to nothing asked
}

std::string AnswerReader::keys_of(std::string_view input, int columns, int rows) {
  // An Escape is a key when nothing followed it by the next look: the Escape key itself.
  if (input.empty() && pending_ == "\x1b") return std::exchange(pending_, std::string());
  std::string bytes = std::exchange(pending_, std::string()) + std::string(input);
  std::string keys;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    if (rest[0] != '\x1b') {
      keys += rest[0];
      rest.remove_prefix(1);
      continue;
    }
    const long length = answer_at(rest, columns, rows);
    if (length < 0) {
      pending_ = std::string(rest);
      break;
    }
    if (length <= 0) {
      keys += rest[0];
      rest.remove_prefix(1);
      continue;
    }
    rest.remove_prefix(static_cast<std::size_t>(length));
  }
  return keys;
}

}  // namespace outro
