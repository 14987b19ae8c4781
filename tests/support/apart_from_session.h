#pragma once
// The tests, and every program they start, run apart from the desktop session of whoever runs
// them: off the user's session bus and Wayland display, as tests/support/apart_from_session.env
// says (the test services and the benchmarks read the same list).

#include <string>
#include <vector>

namespace palvo::test {

// This process's environment apart from the session, with `changes` on top ("NAME=value" sets a
// variable, "NAME" removes it): for a program about to start. Made before a fork, so that the
// child only reads it.
class ApartEnvironment {
 public:
  explicit ApartEnvironment(const std::vector<std::string>& changes = {});
  ApartEnvironment(const ApartEnvironment&) = delete;
  ApartEnvironment& operator=(const ApartEnvironment&) = delete;
  char** envp() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

// Puts this process itself apart from the session: the test main does so first, so that the
// tests' own windows go to the test display whatever session started them.
void keep_apart_from_session();

}  // namespace palvo::test
