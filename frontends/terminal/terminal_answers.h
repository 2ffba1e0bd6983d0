// Asking the terminal what it can show, and telling its answers from typed keys: kitty graphics,
// sixel graphics (device attributes) and the size of its cells in pixels.
#pragma once

#include <string>
#include <string_view>

namespace outro {

// What the terminal said of itself.
struct TerminalAnswers {
  bool sixel = false;                   // its device attributes list sixel graphics (4)
  bool kitty = false;                   // it answered the kitty graphics query with OK
  int cell_width = 0, cell_height = 0;  // pixels, from its cell size or text area size; 0: not said
  friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

// The kitty graphics query (one pixel, not kept), the cell size (CSI 16 t), the text area's size in
// pixels (CSI 14 t), then the primary device attributes: every terminal answers that last, so its
// answer ends the others. Terminals ignore the queries they do not know; tmux and GNU screen show
// the kitty query (an application program command) as a title or status line, so that inside them
// it is not asked (`multiplexer`).
std::string_view terminal_queries(bool multiplexer);

// Takes the terminal's input apart as it arrives: the answers to terminal_queries, the rest keys.
class AnswerReader {
 public:
  // The keys in `input`, in order. Each answer goes into the answers being gathered; the device
  // attributes' answer, which ends them, makes them done(). The text area's size is divided by
  // `columns` x `rows`, the terminal's size in cells. An answer cut off at the end of `input` is
  // completed by the next; an Escape at the end is a key (the Escape key) if the next input is empty.
  std::string keys_of(std::string_view input, int columns, int rows);

  // All answers to the last queries are in: `answers()` holds what the terminal said.
  bool done() const { return done_; }
  const TerminalAnswers& answers() const { return answers_; }
  // The queries were sent and the device attributes' answer, which ends the answers, is not in yet.
  bool awaited() const { return awaited_; }
  // The queries were sent again (the terminal may be another one): gathering starts anew, and
  // done() stays as it was until the new answers are in.
  void asked();

 private:
  // The length of the answer that starts `input` (0: none; -1: its start, cut off).
  long answer_at(std::string_view input, int columns, int rows);

  TerminalAnswers answers_, gathering_;
  bool done_ = false;
  bool awaited_ = false;
  std::string pending_;  // the start of an answer cut off at the end of the last input
};

}  // namespace outro
