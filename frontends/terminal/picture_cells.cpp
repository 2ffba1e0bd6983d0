// Picture plans, libchafa canvases for symbols and sixels, and kitty images of our own.
#include "frontends/terminal/picture_cells.h"

#include <chafa.h>

#include <algorithm>
#include <vector>

#include "frontends/terminal/kitty_image.h"

namespace outro {

namespace {

constexpr int kMostSymbolColumns = 320;
constexpr int kMostSymbolRows = 120;
constexpr int kSixelScale = 2;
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
    case PictureKind::sixel:
      columns = std::min(columns, kSixelScale * frame_width / plan.cell_width);
      rows = std::min(rows, kSixelScale * frame_width * 3 / 4 / plan.cell_height);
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

struct PictureCells::Chafa {
  ChafaTermInfo* term_info = nullptr;
  PictureKind best_kind = PictureKind::symbols;  // what the terminal offers
  ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  ChafaSymbolTags symbol_tags = static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE);
  ChafaCanvas* canvas = nullptr;
  PicturePlan canvas_plan;  // what the canvas was made for
  std::vector<std::uint8_t> rgba;

  ~Chafa() {
    if (canvas) chafa_canvas_unref(canvas);
    if (term_info) chafa_term_info_unref(term_info);
  }

  void make_canvas(const PicturePlan& plan) {
    if (canvas && canvas_plan.kind == plan.kind && canvas_plan.columns == plan.columns &&
        canvas_plan.rows == plan.rows && canvas_plan.cell_width == plan.cell_width &&
        canvas_plan.cell_height == plan.cell_height)
      return;
    if (canvas) chafa_canvas_unref(canvas);
    canvas_plan = plan;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, plan.columns, plan.rows);
    chafa_canvas_config_set_cell_geometry(config, plan.cell_width, plan.cell_height);
    chafa_canvas_config_set_canvas_mode(config, canvas_mode);
    chafa_canvas_config_set_pixel_mode(
        config, plan.kind == PictureKind::sixel ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_SYMBOLS);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, symbol_tags);
    chafa_canvas_config_set_symbol_map(config, symbols);
    canvas = chafa_canvas_new(config);
    chafa_symbol_map_unref(symbols);
    chafa_canvas_config_unref(config);
  }
};

PictureCells::PictureCells(char** environment, bool utf8) : chafa_(std::make_unique<Chafa>()) {
  // All of the work on the calling thread, so that its CPU time is the pictures' whole cost.
  chafa_set_n_threads(1);
  chafa_->term_info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  ChafaTermInfo* info = chafa_->term_info;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    chafa_->best_kind = PictureKind::kitty;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    chafa_->best_kind = PictureKind::sixel;
  // Symbols carry only the colours the terminal's sequences can name.
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    chafa_->canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
    chafa_->canvas_mode = CHAFA_CANVAS_MODE_INDEXED_240;
  else
    chafa_->canvas_mode = CHAFA_CANVAS_MODE_INDEXED_16;
  if (!utf8) chafa_->symbol_tags = static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_ASCII | CHAFA_SYMBOL_TAG_SPACE);
}

PictureCells::~PictureCells() = default;

PictureKind PictureCells::best_kind() const { return chafa_->best_kind; }

std::string_view PictureCells::clear_images() const {
  return chafa_->best_kind == PictureKind::kitty ? kKittyDeleteAll : std::string_view();
}

CellRows PictureCells::draw(const IndexedFrame& frame, const TerminalSize& terminal) {
  const PicturePlan plan = plan_picture(chafa_->best_kind, frame.width, frame.height, terminal);
  CellRows picture;
  picture.top = plan.top;
  picture.left = plan.left;
  if (plan.kind == PictureKind::kitty) {
    picture.rows.push_back(kitty_image(frame, plan.columns, plan.rows, plan.pixel_width, plan.pixel_height));
    return picture;
  }
  Chafa& chafa = *chafa_;
  chafa.make_canvas(plan);
  chafa.rgba.resize(frame.pixels.size() * 4);
  expand_to_rgba(frame, chafa.rgba);
  chafa_canvas_draw_all_pixels(chafa.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, chafa.rgba.data(), frame.width,
                               frame.height, frame.width * 4);
  GString* printed = chafa_canvas_print(chafa.canvas, chafa.term_info);
  const std::string_view body(printed->str, printed->len);
  if (plan.kind == PictureKind::sixel) {
    picture.rows.push_back(std::string(body) + "\x1b[0m");
  } else {
    // chafa ends every row with its colours reset, so each row stands alone.
    std::size_t start = 0;
    while (start < body.size() && static_cast<int>(picture.rows.size()) < plan.rows) {
      std::size_t end = body.find('\n', start);
      if (end == std::string_view::npos) end = body.size();
      std::string row(body.substr(start, end - start));
      row += "\x1b[0m";
      picture.rows.push_back(std::move(row));
      start = end + 1;
    }
  }
  g_string_free(printed, TRUE);
  return picture;
}

}  // namespace outro
