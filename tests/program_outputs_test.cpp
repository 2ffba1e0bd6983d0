// The outputs of outro-render and of outro's snapshot folder, tried as a careless user and a
// hostile environment would: links in the way, a missing folder, a full disk, two runs on one
// output, an earlier longer run, an interrupted run, the largest size. Each case gives the status,
// the one standard-error line and what is in the output's folder afterwards; nothing outside it
// changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "credits_fifo.h"
#include "indexed_png.h"
#include "show/show.h"
#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;
using testing::ChildOptions;
using testing::ChildProcess;
using testing::CreditsFifo;
using testing::holds_open;

constexpr std::chrono::minutes kRunLimit{5};  // far above any run here; a run still going fails
const std::string kRender = OUTRO_BINARY_DIR "/outro-render";
const std::string kOutro = OUTRO_BINARY_DIR "/outro";
const std::string kCredits = "credit 1\r\ncredit 2\r\n";

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder's entries, sorted and recursive: "NAME" for a file, "NAME/" for a folder and
// "NAME -> TARGET" for a symbolic link.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      names.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
    } else {
      names.push_back(entry.is_directory() ? name + "/" : name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether `line` matches `pattern`, in which one '*' stands for any text.
bool matches(const std::string& line, const std::string& pattern) {
  const std::size_t star = pattern.find('*');
  if (star == std::string::npos) return line == pattern;
  return line.size() >= pattern.size() - 1 && line.starts_with(pattern.substr(0, star)) &&
         line.ends_with(pattern.substr(star + 1));
}

// The number of entries in `folder`; 0 while it does not exist.
std::ptrdiff_t entries_in(const fs::path& folder) {
  std::error_code missing;
  return std::distance(fs::directory_iterator(folder, missing), fs::directory_iterator());
}

// Waits until `ready` holds, failing the test after the run limit.
bool wait_until(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct ProgramRun {
  std::optional<int> status;  // none: killed at the run limit
  std::string err;
  std::string out;
};

// One case's folders: credits, the folder outputs go to, and a file outside it that links point at.
struct Box {
  testing::TempFolder root;
  fs::path credits = root.make_folder("credits");
  fs::path work = root.make_folder("work");
  fs::path scratch = root.make_folder("scratch");
  fs::path victim = root.write("victim", "not to be written\n");
  Box() { root.write("credits/" + std::string(kCreditsFileName), kCredits); }

  fs::path at(const std::string& name) const { return work / name; }

  std::vector<std::string> render_command(std::vector<std::string> args, const fs::path& credits_folder = {}) const {
    args.insert(args.begin(), {kRender, "--credits", (credits_folder.empty() ? credits : credits_folder).string(),
                               "--start-ticks", "4321", "--speed", "max", "--size", "160x120", "--fps", "10"});
    return args;
  }
  ChildOptions outro_options(const fs::path& snapshots) const {
    ChildOptions options;
    options.directory = credits;
    options.environment = {{"OUTRO_DISPLAY", "offscreen"},
                           {"OUTRO_SPEED", "max"},
                           {"OUTRO_START_TICKS", "4321"},
                           {"OUTRO_SNAPSHOTS", snapshots.string()}};
    return options;
  }
  ProgramRun run(const std::vector<std::string>& argv, ChildOptions options = {}) const {
    options.stdout_file = scratch / "stdout";
    options.stderr_file = scratch / "stderr";
    ProgramRun result;
    result.status = ChildProcess(argv, options).wait_for_exit(kRunLimit);
    result.err = file_bytes(options.stderr_file);
    result.out = file_bytes(options.stdout_file);
    return result;
  }
};

using Contents = std::vector<std::pair<std::string, std::string>>;

// The folder's listing with the bytes of each file.
Contents contents(const fs::path& folder) {
  Contents files;
  for (const std::string& name : listing(folder)) {
    files.emplace_back(name, name.ends_with('/') ? "" : file_bytes(folder / name));
  }
  return files;
}

// What the same command writes into a fresh folder: the output expected.
Contents fresh_output(const std::vector<std::string>& args, const Box& box) {
  Box fresh;
  std::vector<std::string> command = fresh.render_command(args);
  for (std::string& arg : command) {
    if (arg.starts_with(box.work.string())) arg = (fresh.work / fs::path(arg).lexically_relative(box.work)).string();
  }
  const ProgramRun run = fresh.run(command);
  EXPECT_EQ(run.status, 0) << run.err;
  return contents(fresh.work);
}

struct Case {
  std::string name;
  bool needs_ffmpeg;
  std::function<ProgramRun(Box&)> act;
  std::optional<int> status;
  std::string line;  // the standard-error line, W standing for the work folder; '*' for any text
  std::function<void(const Box&)> expect_on_disk;
};

std::function<void(const Box&)> only(std::vector<std::string> names) {
  return [names](const Box& box) { EXPECT_EQ(listing(box.work), names); };
}

// A second run on the output of a first that is blocked reading its credits: refused at once.
ProgramRun second_run_while_first_writes(Box& box, const std::vector<std::string>& args, const std::string& staging,
                                         std::vector<std::string> second_args) {
  const fs::path fifo_folder = box.root.make_folder("fifo-credits");
  CreditsFifo fifo(fifo_folder, kCredits);
  ChildOptions first_options;
  first_options.stdout_file = box.scratch / "first-stdout";
  first_options.stderr_file = box.scratch / "first-stderr";
  ChildProcess first(box.render_command(args, fifo_folder), first_options);
  // The output is started before the credits are read, and the FIFO drops what is written into it
  // while no reader holds it: the credits are written once the first run has opened them.
  EXPECT_TRUE(wait_until([&] { return fs::exists(box.at(staging)); })) << "the first run never started its output";
  EXPECT_TRUE(wait_until([&] { return holds_open(first.pid(), (fifo_folder / kCreditsFileName).string()); }))
      << "the first run never opened its credits";
  const ProgramRun second = box.run(box.render_command(second_args));
  fifo.release();
  EXPECT_EQ(first.wait_for_exit(kRunLimit), 0) << file_bytes(first_options.stderr_file);
  return second;
}

// A run whose staging entry another program moves to `moved` and replaces by a link to the victim
// while the run waits for its credits (a FIFO): the run then goes on to its end.
ProgramRun staging_swapped_for_a_link(Box& box, const std::vector<std::string>& args, const std::string& staging,
                                      const std::string& moved) {
  const fs::path fifo_folder = box.root.make_folder("fifo-credits");
  CreditsFifo fifo(fifo_folder, kCredits);
  ChildOptions options;
  options.stdout_file = box.scratch / "stdout";
  options.stderr_file = box.scratch / "stderr";
  ChildProcess run(box.render_command(args, fifo_folder), options);
  EXPECT_TRUE(wait_until([&] { return fs::exists(box.at(staging)); })) << "the run never started its output";
  EXPECT_TRUE(wait_until([&] { return fifo.opened_by(run.pid(), kRender); })) << "the run never opened its credits";
  fs::rename(box.at(staging), box.at(moved));
  fs::create_symlink(box.victim, box.at(staging));
  fifo.release();
  ProgramRun result;
  result.status = run.wait_for_exit(kRunLimit);
  result.err = file_bytes(options.stderr_file);
  return result;
}

// A run stopped by `signal` while it waits for credits that never come: a FIFO whose writer stays
// silent. `outro` runs in the FIFO's folder.
ProgramRun stopped_waiting_for_credits(Box& box, const std::vector<std::string>& argv, ChildOptions options,
                                       int signal) {
  const fs::path fifo_folder = box.root.make_folder("fifo-credits");
  CreditsFifo fifo(fifo_folder, kCredits);
  if (argv[0] == kOutro) options.directory = fifo_folder;
  options.stdout_file = box.scratch / "stdout";
  options.stderr_file = box.scratch / "stderr";
  ChildProcess child(argv, options);
  EXPECT_TRUE(wait_until([&] { return fifo.opened_by(child.pid(), argv[0]); })) << "the run never opened its credits";
  const auto signalled = std::chrono::steady_clock::now();
  child.send_signal(signal);
  ProgramRun run;
  run.status = child.wait_for_exit(kRunLimit);
  std::printf("[ figures  ] %s stopped by signal %d %.3f s after it\n", argv[0].c_str(), signal,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count());
  run.err = file_bytes(options.stderr_file);
  return run;
}

// A run interrupted by `signal` once it has written some frames.
ProgramRun interrupted_video(Box& box, int signal) {
  ChildOptions options;
  options.stdout_file = box.scratch / "stdout";
  options.stderr_file = box.scratch / "stderr";
  ChildProcess child({kRender, "--credits", box.credits.string(), "--speed", "max", "--size", "320x240", "--video",
                      box.at("show.mp4").string(), "--frames", box.at("frames").string()},
                     options);
  EXPECT_TRUE(wait_until([&] { return entries_in(box.at(".frames.partial")) >= 20; })) << "no frames written";
  child.send_signal(signal);
  ProgramRun run;
  run.status = child.wait_for_exit(kRunLimit);
  run.err = file_bytes(options.stderr_file);
  EXPECT_FALSE(holds_open(0, box.work.string() + "/")) << "ffmpeg was left running";
  return run;
}

// outro's off-screen run with snapshots sent `signal` once it has written some: its 2,000 credits
// each give a snapshot, so the run is far from its end.
ProgramRun interrupted_snapshots(Box& box, int signal) {
  std::string credits;
  for (int i = 0; i < 2000; ++i) credits += "credit " + std::to_string(i) + "\r\n";
  box.root.write("credits/" + std::string(kCreditsFileName), credits);
  ChildOptions options = box.outro_options(box.at("snapshots"));
  options.stdout_file = box.scratch / "stdout";
  options.stderr_file = box.scratch / "stderr";
  ChildProcess child({kOutro}, options);
  EXPECT_TRUE(wait_until([&] { return entries_in(box.at(".snapshots.partial")) >= 3; })) << "no snapshots written";
  child.send_signal(signal);
  ProgramRun run;
  run.status = child.wait_for_exit(kRunLimit);
  run.err = file_bytes(options.stderr_file);
  box.root.write("credits/" + std::string(kCreditsFileName), kCredits);  // as the other cases leave it
  return run;
}

// Options that put a stand-in for ffmpeg, the shell script `script`, first on PATH.
ChildOptions with_ffmpeg_stand_in(Box& box, const std::string& script) {
  const fs::path bin = box.root.make_folder("stand-in");
  box.root.write("stand-in/ffmpeg", "#!/bin/sh\n" + script + "\n");
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  ChildOptions options;
  options.environment["PATH"] = bin.string() + ":" + std::getenv("PATH");
  return options;
}

// ffmpeg that never reads its input: outro-render's writes block on a full pipe, and SIGTERM comes
// then. The stand-in says where it runs; the pipe is full when it holds its whole size (a frame of
// 640x480 RGB is a whole number of pages, so no page of the pipe is partly used).
ProgramRun sigterm_while_ffmpeg_reads_nothing(Box& box) {
  const fs::path pid_file = box.scratch / "ffmpeg.pid";
  ChildOptions options = with_ffmpeg_stand_in(box, "echo $$ > " + pid_file.string() + "; exec sleep 600");
  options.stdout_file = box.scratch / "stdout";
  options.stderr_file = box.scratch / "stderr";
  std::vector<std::string> command = box.render_command({"--video", box.at("show.mp4")});
  command.insert(command.end(), {"--size", "640x480"});
  ChildProcess child(command, options);
  EXPECT_TRUE(wait_until([&] { return !file_bytes(pid_file).empty(); })) << "ffmpeg never started";
  const std::string input = "/proc/" + file_bytes(pid_file).substr(0, file_bytes(pid_file).find('\n')) + "/fd/0";
  const int pipe = ::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(pipe, 0) << input;
  EXPECT_TRUE(wait_until([&] {
    int queued = 0;
    return ::ioctl(pipe, FIONREAD, &queued) == 0 && queued == ::fcntl(pipe, F_GETPIPE_SZ);
  })) << "the pipe never filled";
  child.send_signal(SIGTERM);
  ProgramRun run;
  // Within the program's own look at the signals (50 ms), far under this on any machine.
  run.status = child.wait_for_exit(std::chrono::seconds(2));
  ::close(pipe);
  run.err = file_bytes(options.stderr_file);
  EXPECT_FALSE(holds_open(0, box.work.string() + "/")) << "ffmpeg was left running";
  return run;
}

// outro-render killed by SIGKILL, which nothing can catch, while its ffmpeg (a stand-in that would
// go on for minutes holding the unfinished video and its lock) runs: ffmpeg ends with it, and a
// rerun takes over the staging file that was left.
ProgramRun rerun_after_sigkill(Box& box) {
  const fs::path pid_file = box.scratch / "ffmpeg.pid";
  ChildOptions options = with_ffmpeg_stand_in(box, "echo $$ > " + pid_file.string() + "; exec sleep 600");
  {
    ChildProcess killed(box.render_command({"--video", box.at("show.mp4")}), options);
    EXPECT_TRUE(wait_until([&] { return !file_bytes(pid_file).empty(); })) << "ffmpeg never started";
    EXPECT_TRUE(fs::exists(box.at(".show.mp4.partial")));
    killed.send_signal(SIGKILL);
    EXPECT_EQ(killed.wait_for_exit(kRunLimit), 128 + SIGKILL);
  }
  // The kernel ends the stand-in at once; minutes would pass before it ended on its own.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (holds_open(0, box.work.string() + "/") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(holds_open(0, box.work.string() + "/")) << "ffmpeg outlived outro-render";
  return box.run(box.render_command({"--video", box.at("show.mp4")}));
}

std::vector<Case> cases() {
  return {
      {"a symbolic link in a --frames folder", false,
       [](Box& box) {
         fs::create_directory(box.at("frames"));
         fs::create_symlink(box.victim, box.at("frames/000000.png"));
         return box.run(box.render_command({"--frames", box.at("frames")}));
       },
       2, "outro-render: --frames: W/frames holds 000000.png, a symbolic link; give a new or empty folder",
       [](const Box& box) {
         only({"frames/", "frames/000000.png -> " + box.victim.string()})(box);
       }},
      {"a symbolic link in a --snapshots folder", false,
       [](Box& box) {
         fs::create_directory(box.at("snapshots"));
         fs::create_symlink(box.victim, box.at("snapshots/final.png"));
         return box.run(box.render_command({"--snapshots", box.at("snapshots")}));
       },
       2, "outro-render: --snapshots: W/snapshots holds final.png, a symbolic link; give a new or empty folder",
       [](const Box& box) {
         only({"snapshots/", "snapshots/final.png -> " + box.victim.string()})(box);
       }},
      {"a symbolic link as the --video file", true,
       [](Box& box) {
         fs::create_symlink(box.victim, box.at("show.mp4"));
         return box.run(box.render_command({"--video", box.at("show.mp4")}));
       },
       2, "outro-render: --video: W/show.mp4 is a symbolic link; name the file or folder itself",
       [](const Box& box) { only({"show.mp4 -> " + box.victim.string()})(box); }},
      {"a --frames folder holding other files is refused, not emptied", false,
       [](Box& box) {
         fs::create_directory(box.at("frames"));
         box.root.write("work/frames/notes.txt", "mine");
         box.root.write("work/frames/000001.png", "mine too");
         return box.run(box.render_command({"--frames", box.at("frames")}));
       },
       2, "outro-render: --frames: W/frames holds *, which no earlier run wrote; give a new or empty folder",
       only({"frames/", "frames/000001.png", "frames/notes.txt"})},
      {"a user's own 000000.png in a --frames folder is refused, not taken for a frame", false,
       [](Box& box) {
         fs::create_directory(box.at("frames"));
         box.root.write("work/frames/000000.png", "my own picture");
         return box.run(box.render_command({"--frames", box.at("frames")}));
       },
       2, "outro-render: --frames: W/frames holds 000000.png, which no earlier run wrote; give a new or empty folder",
       [](const Box& box) {
         only({"frames/", "frames/000000.png"})(box);
         EXPECT_EQ(file_bytes(box.at("frames/000000.png")), "my own picture");
       }},
      {"--frames and --snapshots into one folder", false,
       [](Box& box) {
         return box.run(box.render_command({"--frames", box.at("both"), "--snapshots", box.at("both/")}));
       },
       2, "outro-render: --frames and --snapshots need places of their own", only({})},
      {"--video and --frames on one name", true,
       [](Box& box) {
         return box.run(box.render_command({"--video", box.at("o.mp4"), "--frames", box.at("o.mp4")}));
       },
       2, "outro-render: --video and --frames need places of their own", only({})},
      {"OUTRO_SNAPSHOTS in a folder that does not exist", false,
       [](Box& box) { return box.run({kOutro}, box.outro_options(box.at("missing/snapshots"))); }, 2,
       "outro: OUTRO_SNAPSHOTS: no folder W/missing for W/missing/snapshots", only({})},
      {"a full disk under OUTRO_SNAPSHOTS", false,
       [](Box& box) {
         ChildOptions options = box.outro_options(box.at("snapshots"));
         options.file_size_bytes = 512;
         return box.run({kOutro}, options);
       },
       // The file that was being written is named too, and that it is gone.
       2, "outro: OUTRO_SNAPSHOTS: cannot write W/snapshots/*.png.partial, now removed): File too large", only({})},
      {"a full disk under --frames", false,
       [](Box& box) {
         ChildOptions options;
         options.file_size_bytes = 1024;
         return box.run(box.render_command({"--frames", box.at("frames")}), options);
       },
       2, "outro-render: --frames: cannot write W/frames/*.png.partial, now removed): File too large", only({})},
      {"a full disk under --video", true,
       [](Box& box) {
         ChildOptions options;
         options.file_size_bytes = 1024;
         return box.run(box.render_command({"--video", box.at("show.mp4")}), options);
       },
       2, "outro-render: cannot write the video W/show.mp4: ffmpeg *: File too large", only({})},
      {"two --snapshots runs at once with different start ticks", false,
       [](Box& box) {
         return second_run_while_first_writes(box, {"--snapshots", box.at("snapshots")}, ".snapshots.partial",
                                              {"--snapshots", box.at("snapshots"), "--start-ticks", "99"});
       },
       2, "outro-render: --snapshots: another run is writing W/snapshots; try again when it has ended",
       [](const Box& box) {
         EXPECT_EQ(contents(box.work), fresh_output({"--snapshots", box.at("snapshots")}, box));
       }},
      {"two --video runs at once on one file", true,
       [](Box& box) {
         return second_run_while_first_writes(box, {"--video", box.at("show.mp4")}, ".show.mp4.partial",
                                              {"--video", box.at("show.mp4")});
       },
       2, "outro-render: --video: another run is writing W/show.mp4; try again when it has ended",
       [](const Box& box) {
         only({"show.mp4"})(box);
         EXPECT_GT(fs::file_size(box.at("show.mp4")), 1000u);
       }},
      {"the --frames staging folder swapped for a link during the run", false,
       [](Box& box) {
         return staging_swapped_for_a_link(box, {"--frames", box.at("frames")}, ".frames.partial", "moved");
       },
       2,
       "outro-render: --frames: W/.frames.partial is no longer what this run made (another program replaced it); "
       "W/frames was not put in place",
       [](const Box& box) {
         only({".frames.partial -> " + box.victim.string(), "moved/"})(box);
       }},
      {"the --video staging file swapped for a link during the run", true,
       [](Box& box) {
         return staging_swapped_for_a_link(box, {"--video", box.at("show.mp4")}, ".show.mp4.partial", "moved.mp4");
       },
       2,
       "outro-render: --video: W/.show.mp4.partial is no longer what this run made (another program replaced it); "
       "W/show.mp4 was not put in place",
       [](const Box& box) {
         only({".show.mp4.partial -> " + box.victim.string(), "moved.mp4"})(box);
         EXPECT_EQ(fs::file_size(box.at("moved.mp4")), 0u);
       }},
      {"--frames into the folder of an earlier, longer run", false,
       [](Box& box) {
         const ProgramRun earlier = box.run(box.render_command({"--frames", box.at("frames"), "--fps", "30"}));
         EXPECT_EQ(earlier.status, 0) << earlier.err;
         return box.run(box.render_command({"--frames", box.at("frames")}));
       },
       0, "",
       [](const Box& box) {
         EXPECT_EQ(contents(box.work), fresh_output({"--frames", box.at("frames")}, box));
       }},
      {"SIGTERM during --video", true, [](Box& box) { return interrupted_video(box, SIGTERM); }, 128 + SIGTERM,
       "outro-render: stopped by SIGTERM; the unfinished outputs were removed", only({})},
      {"SIGINT during --video", true, [](Box& box) { return interrupted_video(box, SIGINT); }, 128 + SIGINT,
       "outro-render: stopped by SIGINT; the unfinished outputs were removed", only({})},
      {"SIGHUP during --video", true, [](Box& box) { return interrupted_video(box, SIGHUP); }, 128 + SIGHUP,
       "outro-render: stopped by SIGHUP; the unfinished outputs were removed", only({})},
      {"SIGTERM while ffmpeg reads nothing and the writes block", false, sigterm_while_ffmpeg_reads_nothing,
       128 + SIGTERM, "outro-render: stopped by SIGTERM; the unfinished outputs were removed", only({})},
      {"ffmpeg failing in the middle of the stream", false,
       [](Box& box) {
         return box.run(box.render_command({"--video", box.at("show.mp4")}),
                        with_ffmpeg_stand_in(box, "head -c 300000 >/dev/null; echo 'Conversion failed!' >&2; exit 1"));
       },
       2, "outro-render: cannot write the video W/show.mp4: ffmpeg failed with exit status 1: Conversion failed!",
       only({})},
      {"ffmpeg's message with escape sequences", false,
       [](Box& box) {
         return box.run(
             box.render_command({"--video", box.at("show.mp4")}),
             with_ffmpeg_stand_in(box, "cat >/dev/null; printf '\\033]0;title\\007 \\033[31mred\\n' >&2; exit 1"));
       },
       2,
       "outro-render: cannot write the video W/show.mp4: ffmpeg failed with exit status 1: \\x1b]0;title\\x07 "
       "\\x1b[31mred",
       only({})},
      {"ffmpeg that reads every frame and exits 0 without writing", false,
       [](Box& box) {
         return box.run(box.render_command({"--video", box.at("show.mp4")}),
                        with_ffmpeg_stand_in(box, "cat >/dev/null; exit 0"));
       },
       2, "outro-render: cannot write the video W/show.mp4: ffmpeg ended with status 0 but wrote nothing", only({})},
      {"ffmpeg that writes what is no container of the format asked for", false,
       [](Box& box) {
         // A Matroska file's EBML header where WebM is asked for, then text where MP4 is.
         const ProgramRun webm =
             box.run(box.render_command({"--video", box.at("show.webm")}),
                     with_ffmpeg_stand_in(
                         box, "cat >/dev/null; printf '\\032\\105\\337\\243\\237\\102\\202\\210matroska' >&3"));
         EXPECT_EQ(webm.status, 2);
         EXPECT_EQ(webm.err, "outro-render: cannot write the video " + box.at("show.webm").string() +
                                 ": ffmpeg ended with status 0 but what it wrote is no WebM file\n");
         fs::remove_all(box.root.path() / "stand-in");
         return box.run(box.render_command({"--video", box.at("show.mp4")}),
                        with_ffmpeg_stand_in(box, "cat >/dev/null; echo garbage >&3"));
       },
       2,
       "outro-render: cannot write the video W/show.mp4: ffmpeg ended with status 0 but what it wrote is no MP4 file",
       only({})},
      {"ffmpeg ending quietly in the middle of the stream", false,
       [](Box& box) {
         return box.run(box.render_command({"--video", box.at("show.mp4")}),
                        with_ffmpeg_stand_in(box, "head -c 300000 >/dev/null; exit 0"));
       },
       2, "outro-render: cannot write the video W/show.mp4: ffmpeg ended before it had read every frame", only({})},
      {"ffmpeg killed in the middle of the stream", false,
       [](Box& box) {
         return box.run(box.render_command({"--video", box.at("show.mp4")}),
                        with_ffmpeg_stand_in(box, "head -c 300000 >/dev/null; kill -KILL $$"));
       },
       2, "outro-render: cannot write the video W/show.mp4: ffmpeg was ended by signal 9", only({})},
      {"a rerun after SIGKILL during --video", true, rerun_after_sigkill, 0, "",
       [](const Box& box) {
         only({"show.mp4"})(box);
         EXPECT_GT(fs::file_size(box.at("show.mp4")), 1000u);
       }},
      {"SIGTERM during outro's snapshots", false, [](Box& box) { return interrupted_snapshots(box, SIGTERM); },
       128 + SIGTERM, "outro: stopped by SIGTERM; the unfinished snapshots were removed", only({})},
      {"SIGPIPE during outro's snapshots, which it ignores", false,
       [](Box& box) { return interrupted_snapshots(box, SIGPIPE); }, 0, "",
       [](const Box& box) {
         const std::vector<std::string> names = listing(box.work);
         EXPECT_EQ(names.front(), "snapshots/");
         EXPECT_GT(names.size(), 2000u);
         EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("."); }),
                   0);
       }},
      {"SIGTERM while outro-render waits for silent credits", false,
       [](Box& box) {
         const fs::path fifo_folder = box.root.path() / "fifo-credits";
         return stopped_waiting_for_credits(box, box.render_command({"--snapshots", box.at("snapshots")}, fifo_folder),
                                            {}, SIGTERM);
       },
       128 + SIGTERM, "outro-render: stopped by SIGTERM; the unfinished outputs were removed", only({})},
      {"SIGINT while outro-render writes frames and waits for silent credits", false,
       [](Box& box) {
         const fs::path fifo_folder = box.root.path() / "fifo-credits";
         return stopped_waiting_for_credits(box, box.render_command({"--frames", box.at("frames")}, fifo_folder), {},
                                            SIGINT);
       },
       128 + SIGINT, "outro-render: stopped by SIGINT; the unfinished outputs were removed", only({})},
      {"SIGHUP while outro's snapshots wait for silent credits", false,
       [](Box& box) {
         return stopped_waiting_for_credits(box, {kOutro}, box.outro_options(box.at("snapshots")), SIGHUP);
       },
       128 + SIGHUP, "outro: stopped by SIGHUP; the unfinished snapshots were removed", only({})},
      {"SIGTERM while outro's off-screen show without snapshots waits for silent credits", false,
       [](Box& box) {
         ChildOptions options = box.outro_options({});
         options.environment["OUTRO_SNAPSHOTS"] = std::nullopt;
         return stopped_waiting_for_credits(box, {kOutro}, options, SIGTERM);
       },
       128 + SIGTERM, "outro: stopped by SIGTERM", only({})},
      {"the largest --size", false,
       [](Box& box) {
         return box.run(box.render_command({"--frames", box.at("frames"), "--size", "3200x2400", "--fps", "1"}));
       },
       0, "",
       [](const Box& box) {
         // The text screen fitted to 3200x2400 (no whole multiple): an RGB PNG of that size.
         const std::string first = testing::file_bytes(box.at("frames/000000.png"));
         ASSERT_GE(first.size(), 26u);
         EXPECT_EQ(first.substr(16, 10), std::string("\0\0\x0c\x80\0\0\x09\x60\x08\x02", 10));
       }},
      {"a --size above the largest", false,
       [](Box& box) {
         return box.run(box.render_command({"--frames", box.at("frames"), "--size", "3204x2403"}));
       },
       2, "outro-render: --size must be WxH with a 4:3 aspect, at most 3200x2400, e.g. 1280x960, not \"3204x2403\"",
       only({})},
  };
}

void expect_case(const Case& c) {
  Box box;
  const ProgramRun run = c.act(box);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.out, "");
  if (c.line.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    std::string line = c.line;
    for (std::size_t w = 0; (w = line.find("W/", w)) != std::string::npos; w += box.work.string().size()) {
      line.replace(w, 1, box.work.string());
    }
    EXPECT_TRUE(run.err.ends_with('\n') && run.err.find('\n') == run.err.size() - 1) << run.err;
    EXPECT_TRUE(matches(run.err.substr(0, run.err.find('\n')), line)) << run.err << "expected: " << line;
  }
  c.expect_on_disk(box);
  // Nothing outside the output: the victim and the credits as they were, no other file anywhere.
  EXPECT_EQ(file_bytes(box.victim), "not to be written\n");
  EXPECT_EQ(file_bytes(box.credits / kCreditsFileName), kCredits);
  for (const fs::directory_entry& entry : fs::directory_iterator(box.root.path())) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "credits" || name == "work" || name == "scratch" || name == "victim" ||
                name == "fifo-credits" || name == "stand-in")
        << name;
  }
}

TEST(ProgramOutputs, EveryCaseEndsWithItsStatusItsLineAndOnlyItsOutputOnDisk) {
  const bool have_ffmpeg = testing::program_installed("ffmpeg");
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    if (!c.needs_ffmpeg || have_ffmpeg) expect_case(c);
  }
}

}  // namespace
}  // namespace outro
