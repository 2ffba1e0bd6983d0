// For a terminal without cursor addressing: the rows of character screens printed as plain lines
// as they change, as a teleprinter would show the screen.
#pragma once

#include <string>
#include <vector>

namespace outro {

class PlainRowsLog {
 public:
  // The lines that bring the log up to the screen `rows` (trailing spaces removed): the rows
  // scrolled in at the bottom when the screen moved up, otherwise each row that changed to text.
  std::string lines_for(const std::vector<std::string>& rows);
  // The screen showed something else meanwhile (a picture): the next screen is new.
  void forget() { shown_.clear(); }

 private:
  std::vector<std::string> shown_;
};

}  // namespace outro
