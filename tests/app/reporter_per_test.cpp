// The usage reporter is one object for the whole process, and the window tests stop it once their
// reports have arrived. ctest runs each test in a process of its own; a run of the whole binary
// gives each test after the first a reporter of its own, so no test waits behind the tries of an
// earlier one's reports or finds the reporter stopped.

#include <gtest/gtest.h>

#include "usage/big_data_log.h"

namespace palvo::test {
namespace {

class FreshReporterPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (started_++ == 0) return;
    if (big_data_Log* previous = big_data_Log::get()) previous->stop();
    big_data_Log::set_instance(new big_data_Log, true);
  }
  int started_ = 0;
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshReporterPerTest);
  return true;
}();

}  // namespace
}  // namespace palvo::test
