// A private tmux server with one pane of a fixed size: runs a program in a real terminal and reads
// back what the terminal shows.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace outro::testing {

class TmuxPane {
 public:
  // Whether tmux can be run here.
  static bool available();

  // Starts a server of its own (config and socket name unique to this object, the status line
  // off, TERM=tmux-256color) with one `columns` x `rows` pane running `command` through sh.
  TmuxPane(const std::filesystem::path& folder, int columns, int rows, const std::string& command);
  ~TmuxPane();  // ends the server and whatever still runs in it
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }
  // The pane's rows as text (with `colours`, with their SGR sequences), wrapped lines joined,
  // trailing spaces removed.
  std::vector<std::string> rows(bool colours = false) const;
  // A tmux format expanded for the pane, e.g. "#{alternate_on}".
  std::string query(const std::string& format) const;
  void send_keys(const std::string& keys) const;
  void resize(int columns, int rows) const;

 private:
  std::string run(const std::string& arguments) const;

  std::string tmux_;  // the command prefix that reaches this server
  std::string socket_path_;
  bool started_ = false;
};

// Single quotes for sh.
std::string shell_quoted(const std::string& text);

// Polls `condition` every 100 ms until it holds or `timeout` has passed; whether it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace outro::testing
