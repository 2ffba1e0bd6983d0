// libchafa canvases sized for a 4:3 picture in the terminal's cells.
#include "frontends/terminal/picture_cells.h"

#include <chafa.h>

#include <algorithm>
#include <vector>

namespace outro {

namespace {

// Without the terminal's pixel size, the common cell of twice its width in height.
constexpr int kDefaultCellWidth = 8;
constexpr int kDefaultCellHeight = 16;
// Removes every kitty image (and its data) before the next one replaces it.
constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A\x1b\\";

}  // namespace

void fit_picture_cells(const TerminalSize& available, int cell_width, int cell_height, int& columns, int& rows) {
  rows = available.rows;
  columns = rows * 4 * cell_height / (3 * cell_width);
  if (columns > available.columns) {
    columns = available.columns;
    rows = columns * 3 * cell_width / (4 * cell_height);
  }
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
}

struct PictureCells::Chafa {
  ChafaTermInfo* term_info = nullptr;
  ChafaPixelMode best_pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS;  // what the terminal offers
  ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  ChafaCanvas* canvas = nullptr;
  ChafaPixelMode pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS;  // of the canvas
  int columns = 0, rows = 0, cell_width = 0, cell_height = 0;
  std::vector<std::uint8_t> rgba;

  ~Chafa() {
    if (canvas) chafa_canvas_unref(canvas);
    if (term_info) chafa_term_info_unref(term_info);
  }

  void make_canvas(ChafaPixelMode new_pixel_mode, int new_columns, int new_rows, int new_cell_width,
                   int new_cell_height) {
    if (canvas && pixel_mode == new_pixel_mode && columns == new_columns && rows == new_rows &&
        cell_width == new_cell_width && cell_height == new_cell_height)
      return;
    if (canvas) chafa_canvas_unref(canvas);
    pixel_mode = new_pixel_mode;
    columns = new_columns;
    rows = new_rows;
    cell_width = new_cell_width;
    cell_height = new_cell_height;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
    chafa_canvas_config_set_canvas_mode(config, canvas_mode);
    chafa_canvas_config_set_pixel_mode(config, pixel_mode);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config, symbols);
    canvas = chafa_canvas_new(config);
    chafa_symbol_map_unref(symbols);
    chafa_canvas_config_unref(config);
  }
};

PictureCells::PictureCells(char** environment) : chafa_(std::make_unique<Chafa>()) {
  chafa_->term_info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  ChafaTermInfo* info = chafa_->term_info;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    chafa_->best_pixel_mode = CHAFA_PIXEL_MODE_KITTY;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    chafa_->best_pixel_mode = CHAFA_PIXEL_MODE_SIXELS;
  // Symbols carry only the colours the terminal's sequences can name.
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    chafa_->canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
    chafa_->canvas_mode = CHAFA_CANVAS_MODE_INDEXED_240;
  else
    chafa_->canvas_mode = CHAFA_CANVAS_MODE_INDEXED_16;
}

PictureCells::~PictureCells() = default;

std::string_view PictureCells::clear_images() const {
  return chafa_->best_pixel_mode == CHAFA_PIXEL_MODE_KITTY ? kKittyDeleteAll : std::string_view();
}

CellRows PictureCells::draw(const IndexedFrame& frame, const TerminalSize& terminal) {
  Chafa& chafa = *chafa_;
  // Pixel graphics need the cell size to scale to; without it only symbols can be placed.
  const bool pixel_size_known = terminal.pixel_width > 0 && terminal.pixel_height > 0;
  const ChafaPixelMode pixel_mode = pixel_size_known ? chafa.best_pixel_mode : CHAFA_PIXEL_MODE_SYMBOLS;
  const bool image = pixel_mode != CHAFA_PIXEL_MODE_SYMBOLS;
  const int cell_width = pixel_size_known ? std::max(1, terminal.pixel_width / terminal.columns) : kDefaultCellWidth;
  const int cell_height = pixel_size_known ? std::max(1, terminal.pixel_height / terminal.rows) : kDefaultCellHeight;
  // An image reaching the bottom row would scroll the screen in some terminals: keep that row free.
  TerminalSize available = terminal;
  if (image && available.rows > 1) --available.rows;
  int columns = 0, rows = 0;
  fit_picture_cells(available, cell_width, cell_height, columns, rows);
  chafa.make_canvas(pixel_mode, columns, rows, cell_width, cell_height);

  chafa.rgba.resize(frame.pixels.size() * 4);
  expand_to_rgba(frame, chafa.rgba);
  chafa_canvas_draw_all_pixels(chafa.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, chafa.rgba.data(), frame.width,
                               frame.height, frame.width * 4);
  GString* printed = chafa_canvas_print(chafa.canvas, chafa.term_info);
  const std::string_view body(printed->str, printed->len);

  CellRows picture;
  picture.top = (available.rows - rows) / 2 + 1;
  picture.left = (available.columns - columns) / 2 + 1;
  if (image) {
    std::string whole(pixel_mode == CHAFA_PIXEL_MODE_KITTY ? kKittyDeleteAll : "");
    whole += body;
    whole += "\x1b[0m";
    picture.rows.push_back(std::move(whole));
  } else {
    // chafa ends every row with its colours reset, so each row stands alone.
    std::size_t start = 0;
    while (start < body.size() && static_cast<int>(picture.rows.size()) < rows) {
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
