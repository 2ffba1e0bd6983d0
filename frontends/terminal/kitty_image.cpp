// The kitty graphics protocol: a=T with f=24 and o=z, base64 in chunks of 4096, responses off.
#include "frontends/terminal/kitty_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace outro {

namespace {

constexpr std::size_t kChunkBytes = 4096;  // the protocol's largest base64 payload per sequence
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// RGB of the frame at `width` x `height`: each destination pixel the mean of the source pixels
// it covers.
std::vector<std::uint8_t> rgb_at(const IndexedFrame& frame, int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::size_t out = 0;
  for (int y = 0; y < height; ++y) {
    const int y0 = y * frame.height / height, y1 = std::max(y0 + 1, (y + 1) * frame.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * frame.width / width, x1 = std::max(x0 + 1, (x + 1) * frame.width / width);
      unsigned r = 0, g = 0, b = 0, count = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const Rgb8 c = frame.palette[frame.pixels[static_cast<std::size_t>(sy * frame.width + sx)]];
          r += c.r;
          g += c.g;
          b += c.b;
          ++count;
        }
      rgb[out++] = static_cast<std::uint8_t>(r / count);
      rgb[out++] = static_cast<std::uint8_t>(g / count);
      rgb[out++] = static_cast<std::uint8_t>(b / count);
    }
  }
  return rgb;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const unsigned word = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    out += kBase64[(word >> 18) & 63];
    out += kBase64[(word >> 12) & 63];
    out += left > 1 ? kBase64[(word >> 6) & 63] : '=';
    out += left > 2 ? kBase64[word & 63] : '=';
  }
  return out;
}

std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  // The fastest level: the frames are mostly runs of one colour, which any level packs well.
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 1) != Z_OK) return {};
  out.resize(size);
  return out;
}

}  // namespace

std::string kitty_image(const IndexedFrame& frame, int columns, int rows, int max_width, int max_height) {
  const int width = std::clamp(max_width, 1, frame.width);
  const int height = std::clamp(max_height, 1, frame.height);
  const std::string payload = base64(deflated(rgb_at(frame, width, height)));
  std::string out = "\x1b_Ga=d,d=A,q=2\x1b\\";
  std::string_view rest = payload;
  bool first = true;
  do {
    const std::string_view chunk = rest.substr(0, kChunkBytes);
    rest.remove_prefix(chunk.size());
    out += "\x1b_G";
    if (first) {
      out += "a=T,f=24,o=z,q=2,C=1,s=" + std::to_string(width) + ",v=" + std::to_string(height) +
             ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ',';
      first = false;
    }
    out += rest.empty() ? "m=0;" : "m=1;";
    out += chunk;
    out += "\x1b\\";
  } while (!rest.empty());
  return out;
}

}  // namespace outro
