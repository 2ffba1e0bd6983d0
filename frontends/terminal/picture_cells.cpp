// Picture plans; block symbols and kitty images of our own, sixel images through libchafa.
#include "frontends/terminal/picture_cells.h"

#include <chafa.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "frontends/terminal/block_symbols.h"
#include "frontends/terminal/kitty_image.h"
#include "pipeline/picture_pipeline.h"

namespace outro {

namespace {

constexpr int kMostSymbolColumns = 320;
constexpr int kMostSymbolRows = 120;
// Sixel images are at most twice the source and at most 640 pixels wide: beyond that the encoder's
// cost and the bytes grow far faster than what can be seen.
constexpr int kSixelScale = 2;
constexpr int kMostSixelWidth = 640;
constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";

// The cells of the largest picture of display aspect 4:3 in `columns` x `rows`.
void fit_4_3(int available_columns, int available_rows, int cell_width, int cell_height, int& columns, int& rows) {
  rows = available_rows;
  columns = rows * 4 * cell_height / (3 * cell_width);
  if (columns > available_columns) {
    columns = available_columns;
    rows = columns * 3 * cell_width / (4 * cell_height);
  }
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
}

}  // namespace

PicturePlan plan_picture(PictureKind best, int frame_width, int frame_height, const TerminalSize& terminal) {
  PicturePlan plan;
  const bool pixel_size_known = terminal.pixel_width > 0 && terminal.pixel_height > 0;
  plan.kind = pixel_size_known ? best : PictureKind::symbols;
  if (pixel_size_known) {
    plan.cell_width = std::max(1, terminal.pixel_width / terminal.columns);
    plan.cell_height = std::max(1, terminal.pixel_height / terminal.rows);
  }
  int columns = terminal.columns, rows = terminal.rows;
  switch (plan.kind) {
    case PictureKind::symbols:
      columns = std::min(columns, kMostSymbolColumns);
      rows = std::min(rows, kMostSymbolRows);
      break;
    case PictureKind::sixel: {
      const int most_width = std::min(kSixelScale * frame_width, kMostSixelWidth);
      columns = std::min(columns, most_width / plan.cell_width);
      rows = std::min(rows, most_width * 3 / 4 / plan.cell_height);
    }
      [[fallthrough]];
    case PictureKind::kitty:
      // An image reaching the bottom row would scroll the screen in some terminals: keep it free.
      if (terminal.rows > 1) rows = std::min(rows, terminal.rows - 1);
      break;
  }
  fit_4_3(std::max(columns, 1), std::max(rows, 1), plan.cell_width, plan.cell_height, plan.columns, plan.rows);
  const int used_rows = plan.kind == PictureKind::symbols || terminal.rows == 1 ? terminal.rows : terminal.rows - 1;
  plan.top = std::max(0, (used_rows - plan.rows) / 2) + 1;
  plan.left = std::max(0, (terminal.columns - plan.columns) / 2) + 1;
  if (plan.kind == PictureKind::sixel) {
    plan.pixel_width = plan.columns * plan.cell_width;
    plan.pixel_height = plan.rows * plan.cell_height;
  } else if (plan.kind == PictureKind::kitty) {
    plan.pixel_width = std::min(frame_width, plan.columns * plan.cell_width);
    plan.pixel_height = std::min(frame_height, plan.rows * plan.cell_height);
  }
  return plan;
}

PictureKind graphics_named_by(char** environment) {
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  PictureKind kind = PictureKind::symbols;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    kind = PictureKind::kitty;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    kind = PictureKind::sixel;
  chafa_term_info_unref(info);
  return kind;
}

struct PictureCells::Parts {
  ChafaTermInfo* term_info = nullptr;  // for the sixel sequences
  bool kitty_shown = false;            // kitty images may be on the screen
  ColourDepth depth = ColourDepth::direct;
  bool utf8 = true;
  ChafaCanvas* canvas = nullptr;  // for sixel images
  KittyImages kitty;
  PicturePlan canvas_plan;     // what the canvas was made for
  PictureImage rgba{kRgba32};  // the frame at its own size, for the sixel encoder to scale

  ~Parts() {
    if (canvas) chafa_canvas_unref(canvas);
    if (term_info) chafa_term_info_unref(term_info);
  }

  void make_canvas(const PicturePlan& plan) {
    if (canvas && canvas_plan.columns == plan.columns && canvas_plan.rows == plan.rows &&
        canvas_plan.cell_width == plan.cell_width && canvas_plan.cell_height == plan.cell_height)
      return;
    if (canvas) chafa_canvas_unref(canvas);
    canvas_plan = plan;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, plan.columns, plan.rows);
    chafa_canvas_config_set_cell_geometry(config, plan.cell_width, plan.cell_height);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
    canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
  }
};

PictureCells::PictureCells(ColourDepth depth, bool utf8) : parts_(std::make_unique<Parts>()) {
  parts_->utf8 = utf8;
  parts_->depth = depth;
  // All of the work on the calling thread, so that its CPU time is the pictures' whole cost.
  chafa_set_n_threads(1);
  // The sixel sequences are the same in every terminal that has them, whatever its type.
  parts_->term_info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
}

PictureCells::~PictureCells() = default;

std::string_view PictureCells::clear_images() {
  return std::exchange(parts_->kitty_shown, false) ? kKittyDeleteAll : std::string_view();
}

CellRows PictureCells::draw(const IndexedFrame& frame, const TerminalSize& terminal, PictureKind best) {
  const PicturePlan plan = plan_picture(best, frame.width, frame.height, terminal);
  CellRows picture;
  picture.top = plan.top;
  picture.left = plan.left;
  if (plan.kind == PictureKind::kitty) {
    parts_->kitty_shown = true;
    picture.rows.push_back(parts_->kitty.image(frame, plan.columns, plan.rows, plan.pixel_width, plan.pixel_height));
    return picture;
  }
  if (plan.kind == PictureKind::symbols) {
    picture.rows = block_symbol_rows(frame, plan.columns, plan.rows, parts_->depth, parts_->utf8);
    return picture;
  }
  Parts& chafa = *parts_;
  chafa.make_canvas(plan);
  chafa.rgba.update({frame});
  chafa_canvas_draw_all_pixels(chafa.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, chafa.rgba.pixels().data(), frame.width,
                               frame.height, frame.width * 4);
  GString* printed = chafa_canvas_print(chafa.canvas, chafa.term_info);
  // The image's height is a whole number of six-pixel bands, not always of cells: mlterm fills the
  // rest of its last cells in the background colour in force, which is black here as around it.
  std::string image;
  if (chafa.depth != ColourDepth::none) {
    image = "\x1b[";
    append_sgr_colour(image, false, Rgb8{0, 0, 0}, chafa.depth);
    image += 'm';
  }
  picture.rows.push_back(image + std::string(printed->str, printed->len) + "\x1b[0m");
  g_string_free(printed, TRUE);
  return picture;
}

}  // namespace outro
