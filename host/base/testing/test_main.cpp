// The main of every test program: GoogleTest's, but a machine's fault
// problems (a rule that never fired, a name a service checks that no table
// declares) fail the test that was running when the machine ended.
#include <gtest/gtest.h>

#include <string>

#include "host/base/faults.h"

namespace {

void failRunningTest(const std::string& problem) { ADD_FAILURE() << problem; }

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  stelo::setFaultReporter(failRunningTest);
  int result = RUN_ALL_TESTS();
  stelo::setFaultReporter(nullptr);
  return result;
}
