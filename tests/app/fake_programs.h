#pragma once
// Fake programs for the hand-off tests: shell scripts that record how they were started (their
// arguments one per line, and where their standard output and descriptor 50 point), so a test
// can check exactly what a real program would have received.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QDir>

namespace palvo::test {

struct ProgramRecord {
  std::vector<std::string> argv;  // argv[0] first
  std::string stdout_target;      // what descriptor 1 points at
  bool inherited_fd50 = false;    // whether descriptor 50 of the starter reached the program
};

// Writes an executable script at `path` that adds one record per start to `path` + ".runs/".
// Starts must not overlap: wait for each record before the next start.
inline void write_fake_program(const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  out << "#!/bin/sh\n"
         "runs=\"$0.runs\"; mkdir -p \"$runs\"; n=$(ls \"$runs\" | grep -c -v fds); tmp=\"$runs/.tmp$$\"\n"
         "printf '%s\\n' \"$0\" \"$@\" > \"$tmp.args\"\n"
         "out=$(readlink /proc/$$/fd/1); if [ -e /proc/$$/fd/50 ]; then fd50=fd50; else fd50=none; fi\n"
         "printf '%s\\n%s\\n' \"$out\" \"$fd50\" > \"$tmp.fds\"\n"
         "mv \"$tmp.fds\" \"$runs/$n.fds\"; mv \"$tmp.args\" \"$runs/$n\"\n";
  out.close();
  ::chmod(path.c_str(), 0755);
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The records of every start of the fake program at `path` so far, oldest first.
inline std::vector<ProgramRecord> program_runs(const std::string& path) {
  std::vector<ProgramRecord> runs;
  for (int n = 0;; ++n) {
    const std::string base = path + ".runs/" + std::to_string(n);
    std::ifstream args(base);
    if (!args) break;
    ProgramRecord record;
    for (std::string line; std::getline(args, line);) record.argv.push_back(line);
    std::istringstream fds(read_text(base + ".fds"));
    std::string fd50;
    std::getline(fds, record.stdout_target);
    std::getline(fds, fd50);
    record.inherited_fd50 = fd50 == "fd50";
    runs.push_back(record);
  }
  return runs;
}

// Waits up to 5 s until the fake program was started `count` times.
inline std::vector<ProgramRecord> wait_for_runs(const std::string& path, size_t count) {
  for (int i = 0; i < 500 && program_runs(path).size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return program_runs(path);
}

// The upload address the desktop client must receive for `file`.
inline std::string expected_upload_address(const std::string& file) {
  return "zeb://|upload|type=1|file=" + file +
         "|src=\"\"|title=\"\"|tags=\xE5\x8E\x9F\xE5\x88\x9B|cat=\xE7\x94\xB5\xE8\xA7\x86\xE5\x89\xA7"
         "|cpr=\"\"|pub=\"\"|pwd=\"\"|brief=\"\"|";
}

// Puts `folder` first in PATH (a fixture's ScopedEnv gives PATH back).
inline void prepend_to_path(const std::string& folder) {
  const char* old = std::getenv("PATH");
  const std::string path = folder + (old != nullptr ? ":" + std::string(old) : std::string());
  ::setenv("PATH", path.c_str(), 1);
}

// Saves a screenshot of the test as <name>.png in $PALVO_SCREENSHOT_DIR, else in "screenshots"
// under the current folder; returns whether it was written.
inline bool save_screenshot(const QImage& image, const QString& name) {
  const char* dir = std::getenv("PALVO_SCREENSHOT_DIR");
  const QString folder = dir != nullptr ? QString::fromLocal8Bit(dir) : QStringLiteral("screenshots");
  QDir().mkpath(folder);
  return image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace palvo::test
