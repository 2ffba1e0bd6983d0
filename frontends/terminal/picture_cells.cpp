// libchafa canvases sized for a 4:3 picture in the terminal's cells.
#include "frontends/terminal/picture_cells.h"

#include <chafa.h>

#include <algorithm>
#include <string_view>
#include <vector>

extern char** environ;

namespace outro {

namespace {

// Cells of the largest 4:3 picture in the terminal, from the cell's pixel size when known, else
// the common cell of twice its width in height.
void fit_cells(const TerminalSize& terminal, int cell_width, int cell_height, int& columns, int& rows) {
  rows = terminal.rows;
  columns = rows * 4 * cell_height / (3 * cell_width);
  if (columns > terminal.columns) {
    columns = terminal.columns;
    rows = columns * 3 * cell_width / (4 * cell_height);
  }
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
}

}  // namespace

struct PictureCells::Chafa {
  ChafaTermInfo* term_info = nullptr;
  ChafaPixelMode pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS;
  ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  ChafaCanvas* canvas = nullptr;
  int columns = 0, rows = 0, cell_width = 0, cell_height = 0;
  std::vector<std::uint8_t> rgba;

  ~Chafa() {
    if (canvas) chafa_canvas_unref(canvas);
    if (term_info) chafa_term_info_unref(term_info);
  }

  void make_canvas(int new_columns, int new_rows, int new_cell_width, int new_cell_height) {
    if (canvas && columns == new_columns && rows == new_rows && cell_width == new_cell_width &&
        cell_height == new_cell_height)
      return;
    if (canvas) chafa_canvas_unref(canvas);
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

PictureCells::PictureCells() : chafa_(std::make_unique<Chafa>()) {
  chafa_->term_info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  ChafaTermInfo* info = chafa_->term_info;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    chafa_->pixel_mode = CHAFA_PIXEL_MODE_KITTY;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    chafa_->pixel_mode = CHAFA_PIXEL_MODE_SIXELS;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    chafa_->canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
    chafa_->canvas_mode = CHAFA_CANVAS_MODE_INDEXED_240;
  else
    chafa_->canvas_mode = CHAFA_CANVAS_MODE_INDEXED_16;
}

PictureCells::~PictureCells() = default;

std::string PictureCells::draw(const IndexedFrame& frame, const TerminalSize& terminal) {
  Chafa& chafa = *chafa_;
  const bool pixel_size_known = terminal.pixel_width > 0 && terminal.pixel_height > 0;
  // Pixel graphics need the cell size to scale to; without it only symbols can be placed.
  if (!pixel_size_known) chafa.pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS;
  const int cell_width = pixel_size_known ? std::max(1, terminal.pixel_width / terminal.columns) : 8;
  const int cell_height = pixel_size_known ? std::max(1, terminal.pixel_height / terminal.rows) : 16;
  int columns = 0, rows = 0;
  fit_cells(terminal, cell_width, cell_height, columns, rows);
  chafa.make_canvas(columns, rows, cell_width, cell_height);

  chafa.rgba.resize(frame.pixels.size() * 4);
  expand_to_rgba(frame, chafa.rgba);
  chafa_canvas_draw_all_pixels(chafa.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, chafa.rgba.data(), frame.width,
                               frame.height, frame.width * 4);
  GString* printed = chafa_canvas_print(chafa.canvas, chafa.term_info);
  const std::string_view body(printed->str, printed->len);

  const int top = (terminal.rows - rows) / 2 + 1;
  const int left = (terminal.columns - columns) / 2 + 1;
  std::string out;
  if (chafa.pixel_mode == CHAFA_PIXEL_MODE_SYMBOLS) {
    // One line per cell row: place each, so the picture can sit away from the left edge.
    std::size_t start = 0;
    for (int row = 0; start <= body.size() && row < rows; ++row) {
      std::size_t end = body.find('\n', start);
      if (end == std::string_view::npos) end = body.size();
      out += "\x1b[" + std::to_string(top + row) + ';' + std::to_string(left) + 'H';
      out += body.substr(start, end - start);
      start = end + 1;
    }
  } else {
    out += "\x1b[" + std::to_string(top) + ';' + std::to_string(left) + 'H';
    out += body;
  }
  out += "\x1b[0m";
  g_string_free(printed, TRUE);
  return out;
}

}  // namespace outro
