// Tile-wise change detection and row-copying nearest-neighbour scaling into a 32-bit buffer.
#include "frontends/window/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace outro {

namespace {

// Tiles of the picture compared for changes: 16x16 pixels (a text cell is 9x16).
constexpr int kTileSize = 16;

void fill(PixelBuffer target, int x0, int y0, int x1, int y1, std::uint32_t value) {
  for (int y = y0; y < y1; ++y) std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + x0, x1 - x0, value);
}

// For each of `place_size` place positions the picture position it samples, and for each picture
// position (and one past the end) the first place position sampling it or a later one.
void map_axis(int picture_size, int place_size, std::vector<int>& source, std::vector<int>& first) {
  source.resize(static_cast<std::size_t>(place_size));
  for (int d = 0; d < place_size; ++d) {
    source[static_cast<std::size_t>(d)] = static_cast<int>(static_cast<long long>(d) * picture_size / place_size);
  }
  first.resize(static_cast<std::size_t>(picture_size) + 1);
  for (int s = 0; s <= picture_size; ++s) {
    const long long scaled = static_cast<long long>(s) * place_size;
    first[static_cast<std::size_t>(s)] = static_cast<int>((scaled + picture_size - 1) / picture_size);
  }
}

}  // namespace

void PictureScaler::prepare_mapping(int picture_width, int picture_height, PixelRect place) {
  map_axis(picture_width, place.width, source_x_, first_x_);
  map_axis(picture_height, place.height, source_y_, first_y_);
}

const std::vector<PixelRect>& PictureScaler::draw(const IndexedFrame& picture, const SurfaceColours& colours,
                                                  PixelBuffer target, PixelRect place, bool whole) {
  drawn_.clear();
  whole = whole || !valid_ || picture.width != last_width_ || picture.height != last_height_ ||
          target.width != target_width_ || target.height != target_height_ || !(place == place_) ||
          !(colours == last_colours_);
  if (whole) {
    if (!(place == place_) || picture.width != last_width_ || picture.height != last_height_) {
      prepare_mapping(picture.width, picture.height, place);
    }
    place_ = place;
    target_width_ = target.width;
    target_height_ = target.height;
    last_width_ = picture.width;
    last_height_ = picture.height;
    last_colours_ = colours;
    fill(target, 0, 0, target.width, place.y, colours.black);
    fill(target, 0, place.y + place.height, target.width, target.height, colours.black);
    fill(target, 0, place.y, place.x, place.y + place.height, colours.black);
    fill(target, place.x + place.width, place.y, target.width, place.y + place.height, colours.black);
    draw_source_rect(picture, colours, target, 0, picture.width, 0, picture.height);
    drawn_.assign({PixelRect{0, 0, target.width, target.height}});
    last_pixels_ = picture.pixels;
  } else {
    for (int tile_row = 0; tile_row * kTileSize < picture.height; ++tile_row) {
      find_changed_runs(picture, tile_row);
      for (const PixelRect& run : runs_) {
        draw_source_rect(picture, colours, target, run.x, run.x + run.width, run.y, run.y + run.height);
      }
    }
  }
  valid_ = true;
  return drawn_;
}

void PictureScaler::find_changed_runs(const IndexedFrame& picture, int tile_row) {
  const int columns = (picture.width + kTileSize - 1) / kTileSize;
  const int y0 = tile_row * kTileSize, y1 = std::min(picture.height, y0 + kTileSize);
  std::vector<bool>& changed = changed_tiles_;
  changed.assign(static_cast<std::size_t>(columns), false);
  runs_.clear();
  for (int y = y0; y < y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
    if (std::memcmp(&picture.pixels[row], &last_pixels_[row], static_cast<std::size_t>(picture.width)) == 0) continue;
    for (int c = 0; c < columns; ++c) {
      if (changed[static_cast<std::size_t>(c)]) continue;
      const int x0 = c * kTileSize, width = std::min(kTileSize, picture.width - x0);
      changed[static_cast<std::size_t>(c)] =
          std::memcmp(&picture.pixels[row + static_cast<std::size_t>(x0)], &last_pixels_[row + static_cast<std::size_t>(x0)],
                      static_cast<std::size_t>(width)) != 0;
    }
    // The copy of the last picture follows row by row: most rows of most frames stay the same.
    std::memcpy(&last_pixels_[row], &picture.pixels[row], static_cast<std::size_t>(picture.width));
  }
  for (int c = 0; c < columns;) {
    if (!changed[static_cast<std::size_t>(c)]) {
      ++c;
      continue;
    }
    const int start = c;
    while (c < columns && changed[static_cast<std::size_t>(c)]) ++c;
    const int x0 = start * kTileSize, x1 = std::min(picture.width, c * kTileSize);
    runs_.push_back({x0, y0, x1 - x0, y1 - y0});
  }
}

void PictureScaler::draw_source_rect(const IndexedFrame& picture, const SurfaceColours& colours, PixelBuffer target,
                                     int x0, int x1, int y0, int y1) {
  const int dx0 = first_x_[static_cast<std::size_t>(x0)], dx1 = first_x_[static_cast<std::size_t>(x1)];
  const int dy0 = first_y_[static_cast<std::size_t>(y0)], dy1 = first_y_[static_cast<std::size_t>(y1)];
  if (dx0 >= dx1 || dy0 >= dy1) return;  // a picture smaller than its place's size skips some pixels
  std::uint32_t* previous = nullptr;
  int previous_source = -1;
  for (int dy = dy0; dy < dy1; ++dy) {
    std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(place_.y + dy) * target.pitch + place_.x;
    const int sy = source_y_[static_cast<std::size_t>(dy)];
    if (sy == previous_source) {
      std::memcpy(out + dx0, previous + dx0, static_cast<std::size_t>(dx1 - dx0) * sizeof(std::uint32_t));
    } else {
      const std::uint8_t* in = &picture.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(picture.width)];
      for (int dx = dx0; dx < dx1; ++dx) out[dx] = colours.entries[in[source_x_[static_cast<std::size_t>(dx)]]];
    }
    previous = out;
    previous_source = sy;
  }
  drawn_.push_back({place_.x + dx0, place_.y + dy0, dx1 - dx0, dy1 - dy0});
}

}  // namespace outro
