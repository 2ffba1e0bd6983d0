// The ordered PNG queue: each new picture scaled and encoded by a worker, repeated ones written again.
#include "frontends/render_tool/frame_png_encoder.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "files/png_file.h"

namespace outro {

std::vector<std::uint8_t> still_frame_png(const HeldPicture& picture, int width, int height, const LookChoice& look) {
  const PixelRect place = picture_place(width, height, look.scale);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (native_picture_scales(look, picture.picture.width, picture.picture.height, place)) {
    IndexedFrame scaled{width, height, std::vector<std::uint8_t>(pixels), picture.picture.palette};
    PicturePipeline(make_look(look))
        .draw(picture.frame(), {scaled.pixels.data(), width, height, width, kIndexed8}, place);
    return encode_indexed_png(scaled);
  }
  std::vector<std::uint8_t> rgb(3 * pixels);
  PicturePipeline(make_look(look)).draw(picture.frame(), {rgb.data(), width, height, 3 * width, kRgb24}, place);
  return encode_rgb_png(width, height, rgb);
}

int frame_threads(int width, int height, bool rgb) {
  const std::size_t picture_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (rgb ? 3 : 1);
  return static_cast<int>(std::clamp<std::size_t>(kWorkingPictureBytes / (2 * picture_bytes), 1, available_cores()));
}

FramePngEncoder::FramePngEncoder(int width, int height, int threads, Write write, const LookChoice& look)
    : width_(width),
      height_(height),
      look_(look),
      write_(std::move(write)),
      most_encoding_(2 * static_cast<std::size_t>(threads)),
      workers_(threads) {
  if (look_entry(look.look).draws_output) crt_.emplace(kRgb24, make_look(look));
  crt_place_ = picture_place(width, height, look.scale);
}

HostStatus FramePngEncoder::add(std::uint64_t index, std::shared_ptr<const HeldPicture> picture, bool changed) {
  Pending frame{index, {}};
  std::shared_ptr<const std::vector<std::uint8_t>> rgb;
  if (crt_) {
    changed = !crt_->update(picture->frame(), width_, height_, crt_place_).empty();
    if (changed) rgb = std::make_shared<const std::vector<std::uint8_t>>(crt_->pixels().begin(), crt_->pixels().end());
  }
  if (changed) {
    while (encoding_ >= most_encoding_) {
      if (HostStatus written = write_done(true); !written) return written;
    }
    frame.png = workers_.run(
        [picture = std::move(picture), rgb = std::move(rgb), width = width_, height = height_, look = look_] {
          if (rgb) return encode_rgb_png(width, height, *rgb);
          return still_frame_png(*picture, width, height, look);
        });
    ++encoding_;
  }
  pending_.push_back(std::move(frame));
  return write_done(false);
}

HostStatus FramePngEncoder::finish() {
  while (!pending_.empty()) {
    if (HostStatus written = write_done(true); !written) return written;
  }
  return {};
}

HostStatus FramePngEncoder::write_done(bool wait) {
  while (!pending_.empty()) {
    Pending& front = pending_.front();
    if (front.png.valid()) {
      if (!wait && front.png.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return {};
      last_png_ = front.png.get();  // rethrows what the encoding threw (running out of memory)
      --encoding_;
      wait = false;
    }
    const std::uint64_t index = front.index;
    pending_.pop_front();
    if (HostStatus written = write_(index, last_png_); !written) return written;
  }
  return {};
}

}  // namespace outro
