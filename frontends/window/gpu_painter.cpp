// The GPU way to the screen through OpenGL: the picture in a texture (at the mode's native size,
// scaled by the GPU, where the sharp picture is the native one by nearest neighbour; else, with the
// monitor look or a fitted picture at no whole multiple, at the place's size, drawn so by the
// pipeline and shown pixel for pixel), only its
// changed parts uploaded. A change over much of the window is drawn whole and swapped at the host's
// refresh; a small one is drawn under a scissor and only that part of the back buffer shown, or, on
// a software rasteriser on X11, put straight into the window at the window's size.
#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "frontends/window/gl_context.h"
#include "frontends/window/window_painter.h"
#include "frontends/window/window_part.h"
#include "frontends/window/x_surface_put.h"

namespace outro {

namespace {

constexpr unsigned int kTexture2d = 0x0DE1, kScissorTest = 0x0C11, kColorBufferBit = 0x4000;
constexpr unsigned int kTextureMinFilter = 0x2801, kTextureMagFilter = 0x2800, kNearest = 0x2600;
constexpr unsigned int kTextureWrapS = 0x2802, kTextureWrapT = 0x2803, kClampToEdge = 0x812F;
constexpr unsigned int kTextureEnv = 0x2300, kTextureEnvMode = 0x2200, kReplace = 0x1E01;
constexpr unsigned int kUnpackRowLength = 0x0CF2, kUnpackAlignment = 0x0CF5;
constexpr unsigned int kRgba = 0x1908, kBgra = 0x80E1, kRgba8 = 0x8058, kUnsignedByte = 0x1401;
constexpr unsigned int kProjection = 0x1701, kModelView = 0x1700, kQuads = 0x0007;

// The pixels of an image put straight into the window: 32-bit words of X's usual 24-bit visual, the
// alpha byte opaque (bytes B, G, R, A in memory on this little-endian host: OpenGL's BGRA).
constexpr PixelFormat kXrgb32{PixelLayout::packed32, 16, 8, 0, 0xFF000000u};
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

unsigned int gl_format_of(const PixelFormat& format) { return format == kXrgb32 ? kBgra : kRgba; }

class GpuPainter final : public WindowPainter {
 public:
  GpuPainter(SDL_Window* window, std::unique_ptr<GlContext> context)
      : window_(window), context_(std::move(context)), gl_(context_->gl()) {
    if (context_->in_software() && kLittleEndian) direct_ = XSurfacePut::open(window);
    format_ = direct_ ? kXrgb32 : kRgba32;
    image_ = PictureImage(format_);
    gl_.GenTextures(1, &texture_);
    gl_.BindTexture(kTexture2d, texture_);
    gl_.TexParameteri(kTexture2d, kTextureMinFilter, static_cast<int>(kNearest));
    gl_.TexParameteri(kTexture2d, kTextureMagFilter, static_cast<int>(kNearest));
    gl_.TexParameteri(kTexture2d, kTextureWrapS, static_cast<int>(kClampToEdge));
    gl_.TexParameteri(kTexture2d, kTextureWrapT, static_cast<int>(kClampToEdge));
    // The texture's colour as it is (no blending, no vertex colour): the cheapest fragment there is.
    gl_.TexEnvi(kTextureEnv, kTextureEnvMode, static_cast<int>(kReplace));
    gl_.PixelStorei(kUnpackAlignment, 4);
    gl_.Enable(kTexture2d);
    gl_.ClearColor(0, 0, 0, 1);
  }
  ~GpuPainter() override {
    gl_.DeleteTextures(1, &texture_);
    if (window_view_) SDL_FreeSurface(window_view_);
  }

  void paint(const PictureFrame& frame, bool window_lost) override {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    const bool resized = width != window_width_ || height != window_height_;
    window_width_ = width;
    window_height_ = height;
    const PixelRect place = picture_place(width, height, look_.scale);
    if (frame.picture.width <= 0 || place.empty()) {
      draw_whole(place, false);
      draw_whole_ = true;
      return;
    }
    const bool whole = window_lost || resized || draw_whole_;
    // A change within a small band of rows goes straight to the window, the texture's image left
    // behind: frames put so went by it, and it compares all its rows when it is drawn next.
    if (!whole && !draws_output_ && direct_) {
      const RowSpan rows{frame.changed_rows.begin, std::min(frame.changed_rows.end, frame.picture.height)};
      const PixelRect band{0, rows.begin, frame.picture.width, rows.end - rows.begin};
      const PixelRect part = window_part_of(std::span(&band, 1), frame.picture.width, frame.picture.height, place);
      if (shown_in_part(part, width, height) && put_directly(frame, place, part)) {
        texture_current_ = false;
        return;
      }
    }
    const PictureFrame for_texture{frame.picture, frame.mode, frame.at,
                                   texture_current_ ? frame.changed_rows : kAllRows};
    texture_current_ = true;
    const bool at_place = !native_picture_scales(look_, frame.picture.width, frame.picture.height, place);
    const std::vector<PixelRect>& changed =
        image_.update(for_texture, at_place ? place.width : 0, at_place ? place.height : 0);
    if (make_texture() || whole) {
      window_image_current_ = false;
      draw_whole_ = false;
      upload({0, 0, image_.width(), image_.height()});
      unsent_ = {};
      draw_whole(place, true);
      return;
    }
    if (changed.empty()) {
      window_image_current_ = false;
      return;
    }
    const PixelRect part = window_part_of(changed, image_.width(), image_.height(), place);
    const bool small = shown_in_part(part, width, height);
    if (small && direct_ && (draws_output_ ? put_look_directly(changed, place) : put_directly(frame, place, part))) {
      for (const PixelRect& r : changed) unsent_ = bounding_box(unsent_, r);
      return;
    }
    window_image_current_ = false;
    upload(unsent_);
    unsent_ = {};
    for (const PixelRect& r : changed) upload(r);
    if (small && context_->shows_part()) {
      settle_puts();
      gl_.Enable(kScissorTest);
      gl_.Scissor(part.x, height - part.y - part.height, part.width, part.height);
      draw_picture(place);
      gl_.Disable(kScissorTest);
      context_->show_part(part, height);
      return;
    }
    draw_whole(place, true);
  }

  void use_look(const LookChoice& choice) override {
    look_ = choice;
    draws_output_ = look_entry(choice.look).draws_output;
    image_ = PictureImage(format_, make_look(choice));
    // The look's puts leave the window's picture behind: it is drawn whole when next used. Small
    // changes of a look without light of its own are drawn by it straight into the window.
    window_pipeline_ =
        PicturePipeline(make_look(draws_output_ ? LookChoice{Look::sharp, choice.monitor, choice.scale} : choice));
    draw_whole_ = true;
  }
  bool settling() const override { return image_.settling(); }

 private:
  // Makes the texture anew for an image of another size; returns whether it did.
  bool make_texture() {
    if (image_.width() == image_width_ && image_.height() == image_height_) return false;
    image_width_ = image_.width();
    image_height_ = image_.height();
    const bool any = context_->any_texture_size();
    texture_width_ = any ? image_width_ : static_cast<int>(std::bit_ceil(static_cast<unsigned int>(image_width_)));
    texture_height_ = any ? image_height_ : static_cast<int>(std::bit_ceil(static_cast<unsigned int>(image_height_)));
    gl_.TexImage2D(kTexture2d, 0, static_cast<int>(kRgba8), texture_width_, texture_height_, 0, gl_format_of(format_),
                   kUnsignedByte, nullptr);
    return true;
  }

  OutputImage texture_image() {
    const int pitch = image_.width() * format_.bytes_per_pixel();
    return {image_.pixels().data(), image_.width(), image_.height(), pitch, format_};
  }

  // Puts the change of `frame` within `part` into the window without OpenGL, drawn at the window's
  // size by a pipeline of its own (all its rows compared when frames went by without it). Returns
  // false where the window's pixels are not the image's (then never again).
  bool put_directly(const PictureFrame& frame, PixelRect place, PixelRect part) {
    if (!make_window_view()) return false;
    const PictureFrame since_put{frame.picture, frame.mode, frame.at,
                                 window_image_current_ ? frame.changed_rows : kAllRows};
    const OutputImage target{window_pixels_.data(), window_width_, window_height_, window_width_ * 4, format_};
    const std::vector<PixelRect>& drawn = window_pipeline_.draw(since_put, target, place);
    window_image_current_ = true;
    puts_.clear();
    for (const PixelRect& r : drawn) {
      const PixelRect put = intersection(r, part);  // the window shows the rest already
      if (!put.empty()) puts_.push_back({put.x, put.y, put.width, put.height});
    }
    return send_puts();
  }

  // With the monitor look, puts the `changed` parts of the look's picture (at the place's size)
  // into the window without OpenGL, copied to where they show.
  bool put_look_directly(const std::vector<PixelRect>& changed, PixelRect place) {
    if (!make_window_view()) return false;
    const OutputImage look = texture_image();
    const std::size_t bytes = static_cast<std::size_t>(format_.bytes_per_pixel());
    puts_.clear();
    for (const PixelRect& r : changed) {
      for (int y = r.y; y < r.y + r.height; ++y)
        std::memcpy(
            window_pixels_.data() + (static_cast<std::size_t>(place.y + y) * static_cast<std::size_t>(window_width_) +
                                     static_cast<std::size_t>(place.x + r.x)) *
                                        bytes,
            look.row(y) + static_cast<std::size_t>(r.x) * bytes, static_cast<std::size_t>(r.width) * bytes);
      puts_.push_back({place.x + r.x, place.y + r.y, r.width, r.height});
    }
    return send_puts();
  }

  // The window's pixels as SDL's surface would hold them, which the puts are sent from.
  bool make_window_view() {
    if (window_view_ && window_view_->w == window_width_ && window_view_->h == window_height_) return true;
    if (window_view_) SDL_FreeSurface(window_view_);
    window_pixels_.assign(static_cast<std::size_t>(window_width_) * static_cast<std::size_t>(window_height_) * 4, 0);
    window_view_ = SDL_CreateRGBSurfaceWithFormatFrom(window_pixels_.data(), window_width_, window_height_, 32,
                                                      window_width_ * 4, SDL_PIXELFORMAT_XRGB8888);
    return window_view_ != nullptr;
  }

  // Sends puts_; where the window's pixels are not the image's, never again.
  bool send_puts() {
    if (direct_->send(*window_view_, puts_)) return true;
    direct_.reset();
    return false;
  }

  // Waits until the server has drawn what was put straight into the window (on a connection of its
  // own), before OpenGL draws into it.
  void settle_puts() {
    if (direct_) direct_->settle();
  }

  void upload(PixelRect r) {
    if (r.empty()) return;
    const OutputImage image = texture_image();
    gl_.PixelStorei(kUnpackRowLength, image.width);
    gl_.TexSubImage2D(kTexture2d, 0, r.x, r.y, r.width, r.height, gl_format_of(format_), kUnsignedByte,
                      image.row(r.y) + static_cast<std::ptrdiff_t>(r.x) * format_.bytes_per_pixel());
  }
  void draw_whole(PixelRect place, bool with_picture) {
    settle_puts();
    gl_.Viewport(0, 0, window_width_, window_height_);
    gl_.MatrixMode(kProjection);
    gl_.LoadIdentity();
    gl_.Ortho(0, window_width_, window_height_, 0, -1, 1);  // window pixels from the top left
    gl_.MatrixMode(kModelView);
    gl_.LoadIdentity();
    gl_.Clear(kColorBufferBit);
    if (with_picture) draw_picture(place);
    context_->show_whole();
  }

  void draw_picture(PixelRect place) {
    const float s = static_cast<float>(image_width_) / static_cast<float>(texture_width_);
    const float t = static_cast<float>(image_height_) / static_cast<float>(texture_height_);
    gl_.Begin(kQuads);
    gl_.TexCoord2f(0, 0);
    gl_.Vertex2i(place.x, place.y);
    gl_.TexCoord2f(s, 0);
    gl_.Vertex2i(place.x + place.width, place.y);
    gl_.TexCoord2f(s, t);
    gl_.Vertex2i(place.x + place.width, place.y + place.height);
    gl_.TexCoord2f(0, t);
    gl_.Vertex2i(place.x, place.y + place.height);
    gl_.End();
  }

  SDL_Window* window_;
  std::unique_ptr<GlContext> context_;
  const GlCalls& gl_;
  std::unique_ptr<XSurfacePut> direct_;  // a software rasteriser's window on X11
  PixelFormat format_;
  PictureImage image_{kRgba32};  // the texture's
  // What direct puts send: the window's pixels, without the look, as SDL's surface would hold them.
  PicturePipeline window_pipeline_;
  std::vector<std::uint8_t> window_pixels_;
  SDL_Surface* window_view_ = nullptr;
  bool window_image_current_ = false;  // it has seen every frame since it was last drawn
  std::vector<SDL_Rect> puts_;
  LookChoice look_;
  // The look draws its own light at the place's size.
  bool draws_output_ = false;
  bool draw_whole_ = false;  // the look changed, or the last frame drew no picture
  unsigned int texture_ = 0;
  int image_width_ = 0, image_height_ = 0;      // of the image the texture holds
  int texture_width_ = 0, texture_height_ = 0;  // as made (a power of two where sizes must be)
  int window_width_ = 0, window_height_ = 0;
  bool texture_current_ = false;  // the texture's image has seen every frame since it was last drawn
  PixelRect unsent_;              // of the texture's image: put into the window but not uploaded
};

}  // namespace

std::unique_ptr<WindowPainter> make_gpu_painter(SDL_Window* window, std::unique_ptr<GlContext> context) {
  return std::make_unique<GpuPainter>(window, std::move(context));
}

}  // namespace outro
