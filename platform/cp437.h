// Code page 437 to Unicode, for text that leaves the emulated machine (snapshots, terminals).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace outro {

char32_t cp437_to_unicode(std::uint8_t code);
// Appends one code point (all of CP437 lies in the Basic Multilingual Plane).
void append_utf8(std::string& out, char32_t c);
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace outro
