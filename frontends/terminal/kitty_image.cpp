// The kitty graphics protocol: a=T with f=24 and o=z, base64 in chunks of 4096, responses off.
#include "frontends/terminal/kitty_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace outro {

namespace {

constexpr std::size_t kChunkBytes = 4096;  // the protocol's largest base64 payload per sequence
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(std::span<const std::uint8_t> bytes) {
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

// Whether `bytes` fitted into `out` whole.
bool deflate_into(std::span<std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  // Run-length matches only: the frames are mostly runs of one colour, which this packs about as
  // well as full matching at a fraction of the cost.
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
  out.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = bytes.data();
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const bool whole = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(whole ? stream.total_out : 0);
  deflateEnd(&stream);
  return whole;
}

}  // namespace

std::string KittyImages::image(const IndexedFrame& frame, int columns, int rows, int max_width, int max_height) {
  const int width = std::clamp(max_width, 1, frame.width);
  const int height = std::clamp(max_height, 1, frame.height);
  PictureImage& rgb = width == frame.width && height == frame.height ? own_size_ : fewer_pixels_;
  rgb.update({frame}, width, height);
  if (!deflate_into(rgb.pixels(), deflated_)) return {};
  const std::string payload = base64(deflated_);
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
