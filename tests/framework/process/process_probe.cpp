// A small program the process tests start. Modes:
//   --hold-instance NAME : takes the single-instance guard, prints the result, then sleeps
//                          until killed.
//   --send-raw PATH MSG  : sends one window-message datagram straight to PATH, as any peer can.
//   --parent-name        : prints both parent-name answers, one a line.
//   anything else        : writes pid, parent, standard output target and every argument to the
//                          file named by PALVO_PROBE_RECORD, then sleeps PALVO_PROBE_SLEEP_MS.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "framework/process/process.h"
#include "framework/process/single_instance.h"

namespace {

int hold_instance(const char* name) {
  int result = qx::utils::SingleInstance::instance()->create("", name);
  std::printf("%d\n", result);
  std::fflush(stdout);
  if (result != 0) return 1;
  for (;;) ::pause();
}

int send_raw(const char* path, const char* msg_text) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  unsigned char wire[20] = {};
  int32_t msg = std::atoi(msg_text);
  std::memcpy(wire, &msg, 4);
  ssize_t sent = ::sendto(fd, wire, sizeof wire, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (sent != static_cast<ssize_t>(sizeof wire)) {
    std::perror("sendto");
    return 1;
  }
  return 0;
}

std::string link_of(const char* path) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink(path, buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--hold-instance") == 0) return hold_instance(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "--send-raw") == 0) return send_raw(argv[2], argv[3]);
  if (argc >= 2 && std::strcmp(argv[1], "--parent-name") == 0) {
    std::printf("%s\n%s\n", qx::utils::parent_process_name().c_str(), qx::utils::parent_process_image_name().c_str());
    return 0;
  }

  if (const char* record = std::getenv("PALVO_PROBE_RECORD")) {
    std::ofstream out(std::string(record) + ".part");
    out << "pid=" << ::getpid() << "\nppid=" << ::getppid() << "\nstdout=" << link_of("/proc/self/fd/1") << "\n";
    for (int i = 0; i < argc; ++i) out << "arg=" << argv[i] << "\n";
    out.close();
    std::rename((std::string(record) + ".part").c_str(), record);  // appears complete
  }
  if (const char* sleep_ms = std::getenv("PALVO_PROBE_SLEEP_MS")) ::usleep(static_cast<useconds_t>(std::atoi(sleep_ms)) * 1000);
  return 0;
}
