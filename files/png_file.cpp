// PNG files encoded in memory with zlib alone, laid out as libpng writes them with its defaults:
// unfiltered rows, deflate level 6, IDAT chunks of 8192 bytes, the window shrunk for small pictures.
#include "files/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

#include "files/new_file.h"

namespace outro {

namespace {

constexpr std::size_t kIdatBytes = 8192;
constexpr std::uint8_t kColourRgb = 2;
constexpr std::uint8_t kColourPalette = 3;

// Running out of memory throws std::bad_alloc, as any allocation does; other failures of zlib
// (which its fixed arguments here do not cause) throw std::runtime_error.
void throw_on_failure(int zlib_status) {
  if (zlib_status == Z_OK) return;
  if (zlib_status == Z_MEM_ERROR) throw std::bad_alloc();
  throw std::runtime_error("PNG encoding failed: zlib error " + std::to_string(zlib_status));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
  put_u32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  put_u32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The smallest deflate window that holds `image_bytes`, as libpng picks it for small pictures.
int window_bits_for(std::size_t image_bytes) {
  int bits = 15;
  if (image_bytes <= 16384) {
    for (unsigned half_window = 1U << (bits - 1); image_bytes + 262 <= half_window; half_window >>= 1) --bits;
  }
  return bits == 8 ? 9 : bits;  // zlib does not write 256-byte windows
}

// libpng rewrites the zlib header of a small picture to claim the smallest window that holds it.
void shrink_zlib_header(std::uint8_t* header, std::size_t image_bytes) {
  if (image_bytes > 16384) return;
  unsigned cmf = header[0];
  if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70) return;
  unsigned cinfo = cmf >> 4;
  unsigned half_window = 1U << (cinfo + 7);
  if (image_bytes > half_window) return;
  do {
    half_window >>= 1;
    --cinfo;
  } while (cinfo > 0 && image_bytes <= half_window);
  cmf = (cmf & 0x0f) | (cinfo << 4);
  header[0] = static_cast<std::uint8_t>(cmf);
  unsigned flags = header[1] & 0xe0;
  flags += 0x1f - ((cmf << 8) + flags) % 0x1f;
  header[1] = static_cast<std::uint8_t>(flags);
}

// A deflate stream, ended however the encoding ends.
struct Deflater {
  z_stream stream{};
  ~Deflater() { deflateEnd(&stream); }
};

// The zlib stream of the image data cut into IDAT chunks as libpng cuts it: kIdatBytes each, the
// last one the rest, which is empty when the stream fills the chunks exactly.
class IdatWriter {
 public:
  IdatWriter(std::vector<std::uint8_t>& out, std::size_t image_bytes) : out_(out), image_bytes_(image_bytes) {}

  // Deflates what `stream` holds, with `flush` (Z_FINISH for the last input).
  void deflate_input(z_stream& stream, int flush) {
    while (true) {
      stream.next_out = buffer_ + used_;
      stream.avail_out = static_cast<uInt>(kIdatBytes - used_);
      const int status = deflate(&stream, flush);
      if (status != Z_STREAM_END && status != Z_BUF_ERROR) throw_on_failure(status);
      used_ = kIdatBytes - stream.avail_out;
      if (used_ == kIdatBytes) {
        put();
      } else if (status == Z_STREAM_END || (flush == Z_NO_FLUSH && stream.avail_in == 0)) {
        break;
      }
    }
    if (flush == Z_FINISH) put();
  }

 private:
  void put() {
    if (first_ && used_ >= 2) shrink_zlib_header(buffer_, image_bytes_);
    first_ = false;
    put_chunk(out_, "IDAT", buffer_, used_);
    used_ = 0;
  }

  std::vector<std::uint8_t>& out_;
  std::size_t image_bytes_;
  std::uint8_t buffer_[kIdatBytes];
  std::size_t used_ = 0;
  bool first_ = true;
};

// Deflates the rows, each behind filter byte 0, into IDAT chunks, a row at a time: the stream is
// the same however its input is split.
void put_image_data(std::vector<std::uint8_t>& out, int height, const std::uint8_t* rows, std::size_t row_bytes) {
  const std::size_t image_bytes = (row_bytes + 1) * static_cast<std::size_t>(height);
  Deflater deflater;
  z_stream& stream = deflater.stream;
  throw_on_failure(
      deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits_for(image_bytes), 8, Z_DEFAULT_STRATEGY));
  IdatWriter idat(out, image_bytes);
  std::uint8_t filter = 0;
  for (int y = 0; y < height; ++y) {
    stream.next_in = &filter;
    stream.avail_in = 1;
    idat.deflate_input(stream, Z_NO_FLUSH);
    stream.next_in = const_cast<std::uint8_t*>(rows + y * row_bytes);
    stream.avail_in = static_cast<uInt>(row_bytes);
    idat.deflate_input(stream, Z_NO_FLUSH);
  }
  idat.deflate_input(stream, Z_FINISH);
}

std::vector<std::uint8_t> encode(int width, int height, std::uint8_t colour_type, const std::vector<Rgb8>& palette,
                                 const std::uint8_t* rows, std::size_t row_bytes) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, colour_type, 0, 0, 0});  // 8 bits, deflate, no filter choice, not interlaced
  put_chunk(png, "IHDR", header.data(), header.size());
  if (!palette.empty()) {
    std::vector<std::uint8_t> entries;
    for (const Rgb8& c : palette) entries.insert(entries.end(), {c.r, c.g, c.b});
    put_chunk(png, "PLTE", entries.data(), entries.size());
  }
  put_image_data(png, height, rows, row_bytes);
  put_chunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace

std::vector<std::uint8_t> encode_indexed_png(const IndexedFrame& frame) {
  return encode(frame.width, frame.height, kColourPalette, frame.palette, frame.pixels.data(),
                static_cast<std::size_t>(frame.width));
}

std::vector<std::uint8_t> encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb) {
  return encode(width, height, kColourRgb, {}, rgb.data(), static_cast<std::size_t>(width) * 3);
}

HostStatus write_rgb_png(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgb) {
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  HostResult<UniqueFd> folder_fd = open_folder(folder, path);
  if (!folder_fd) return folder_fd.error();
  return write_whole_file(folder_fd->get(), path.filename().string(), encode_rgb_png(width, height, rgb), path);
}

namespace {

// Whether the file holds a PNG of ours: indexed, or with `rgb_too` RGB.
bool holds_png_of_ours(int folder_fd, std::string_view name, bool rgb_too) {
  const std::optional<ExistingFile> file = ExistingFile::open(folder_fd, name);
  if (!file) return false;
  const auto read_at = [&](std::uint64_t offset, std::uint8_t* bytes, std::size_t count) {
    return file->read_at(offset, {bytes, count});
  };
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::uint8_t start[8 + 8 + 13];
  if (!read_at(0, start, sizeof start) || !std::equal(kSignature, kSignature + 8, start)) return false;
  const auto u32 = [](const std::uint8_t* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
  };
  const std::uint8_t* ihdr = start + 16;
  if (u32(start + 8) != 13 || std::string_view(reinterpret_cast<const char*>(start + 12), 4) != "IHDR" ||
      ihdr[8] != 8 || !(ihdr[9] == kColourPalette || (rgb_too && ihdr[9] == kColourRgb)) || ihdr[10] != 0 ||
      ihdr[11] != 0 || ihdr[12] != 0) {
    return false;
  }
  // The chunks after IHDR: PLTE (indices only), one IDAT or more, then IEND, which ends the file.
  std::uint64_t at = 8 + 8 + 13 + 4;
  int image_chunks = ihdr[9] == kColourPalette ? -1 : 0;  // -1 until PLTE
  for (;;) {
    std::uint8_t header[8];
    if (!read_at(at, header, sizeof header)) return false;
    const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
    const std::uint64_t next = at + 8 + u32(header) + 4;
    if (type == "IEND") return image_chunks > 0 && u32(header) == 0 && next == file->size();
    if (type != (image_chunks < 0 ? "PLTE" : "IDAT") || next > file->size()) return false;
    ++image_chunks;
    at = next;
  }
}

}  // namespace

bool is_indexed_png_of_ours(int folder_fd, std::string_view name) { return holds_png_of_ours(folder_fd, name, false); }

bool is_png_of_ours(int folder_fd, std::string_view name) { return holds_png_of_ours(folder_fd, name, true); }

}  // namespace outro
