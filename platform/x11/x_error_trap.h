#pragma once
// X errors where a request is expected to fail. Xlib has one error handler for the whole process
// and calls it on the thread that reads the error; each connection here is used by one thread
// only, so a trap that thread sets on its connection catches exactly the errors of the requests
// it sends while the trap lives, and none of another connection's. An error no trap catches
// writes a trace line ("PALVO::X11::error ...") and the program goes on.

// Xlib's own declaration, so that users of this header do not get Xlib's macros.
typedef struct _XDisplay Display;

namespace qx::platform::x11 {

// Makes ours the handler Xlib calls. Every connection opened here and every trap does it: the
// toolkit's X platform sets a handler of its own as the application object starts, whenever
// that is.
void install_x_error_handler();

// Scoped: the traps of one thread end in the reverse order of their start. A trap inside another
// on the same connection takes the errors of the requests sent since it began; the outer one
// keeps those of its earlier requests.
class XErrorTrap {
 public:
  // Whether the trap waits for its requests' answers. A connection that carries recorded data
  // is answered with nothing else until the recording ends: a trap there never waits, and
  // catches the errors read while it lives.
  enum class Answers { awaited, not_awaited };

  explicit XErrorTrap(Display* display, Answers answers = Answers::awaited);
  // When awaited, waits for the server's answer to every request sent since the trap began, so
  // that none of their errors comes after it.
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Whether a request sent on the connection since the trap began failed; waits for the server's
  // answer to each of them (when awaited: else as far as the answers read tell).
  bool caught();

 private:
  friend void install_x_error_handler();

  // Counts the error of the request numbered `serial` on `display` in the innermost trap of this
  // thread that covers it; false when none does.
  static bool catch_error(Display* display, unsigned long serial) noexcept;
  void sync();

  Display* display_;
  Answers answers_;
  unsigned long first_request_;    // the serial number of the first request it covers
  unsigned long answered_before_;  // its requests numbered below this have had their answers
  XErrorTrap* enclosing_;          // the thread's trap that began before this one, if any
  unsigned long errors_ = 0;
};

}  // namespace qx::platform::x11
