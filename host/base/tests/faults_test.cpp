// Faults on demand: rules by call, the names a machine's services declare,
// and the report of rules that never fired.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/faults.h"
#include "host/machine/machine.h"
#include "platform/dos.h"

namespace {

using stelo::FaultPoint;
using stelo::Faults;

constexpr FaultPoint kPoints[] = {
    {"test.Open", 5, "Open answers the code"},
    {"test.Read", 30, "Read answers the code"},
};

std::vector<std::string> gReported;
void collect(const std::string& problem) { gReported.push_back(problem); }

// Collects what ending faults reports while it lives.
struct Reports {
  stelo::FaultReporter previous = stelo::setFaultReporter(collect);
  Reports() { gReported.clear(); }
  ~Reports() { stelo::setFaultReporter(previous); }
};

TEST(Faults, RulesFailTheirCallsOnly) {
  Faults f;
  f.declare(kPoints);
  f.check("test.Open");
  f.failAt("test.Open", 2, 7, 2);  // calls 3 and 4 from the start
  f.failAlways("test.Read", 9);
  std::vector<uint32_t> got;
  for (int i = 0; i < 4; ++i) got.push_back(f.check("test.Open"));
  EXPECT_EQ(got, (std::vector<uint32_t>{0, 7, 7, 0}));
  EXPECT_EQ(f.check("test.Read"), 9u);
  EXPECT_EQ(f.check("test.Read"), 9u);
  EXPECT_EQ(f.calls("test.Open"), 5u);
  EXPECT_TRUE(f.pending().empty());
  EXPECT_TRUE(f.problems().empty());
}

TEST(Faults, DeclaredNamesAreKnownInOrder) {
  Reports reports;
  Faults f;
  f.declare(kPoints);
  ASSERT_NE(f.find("test.Read"), nullptr);
  EXPECT_EQ(f.find("test.Read")->code, 30u);
  EXPECT_EQ(f.find("test.Reed"), nullptr);
  f.check("test.Other");  // counted, but not a declared name
  std::vector<std::string> names;
  for (const FaultPoint& p : f.known()) names.emplace_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"test.Open", "test.Read"}));
}

TEST(Faults, WhatNeverFiredIsReportedWhenTheyEnd) {
  Reports reports;
  {
    Faults f;
    f.declare(kPoints);
    f.check("test.Open");
    f.failAt("test.Open", 3);  // call 4: only two more come
    f.failAt("test.Opne", 1);  // misspelt
    f.failAt("test.Read", 1);  // fires
    f.check("test.Open");
    f.check("test.Read");
    f.check("test.Write");  // a service checks a name no table declares
    ASSERT_EQ(f.pending().size(), 2u);
    EXPECT_EQ(f.pending()[0].atCall, 4u);
    EXPECT_EQ(f.pending()[0].calls, 2u);
    EXPECT_TRUE(f.pending()[0].known);
    EXPECT_FALSE(f.pending()[1].known);
    EXPECT_TRUE(gReported.empty());
  }
  EXPECT_EQ(gReported, (std::vector<std::string>{
                           "fault rule test.Open at call 4 never fired (the service was called "
                           "2 times)",
                           "fault rule test.Opne never fired: no service honours that name",
                           "fault name test.Write is checked by a service but declared by none",
                       }));
}

TEST(Faults, ClearForgetsRulesWithoutReport) {
  Reports reports;
  {
    Faults f;
    f.declare(kPoints);
    f.check("test.Open");
    f.failAt("test.Open", 5);
    f.clear();
    EXPECT_EQ(f.calls("test.Open"), 0u);
    EXPECT_EQ(f.check("test.Open"), 0u);
  }
  EXPECT_TRUE(gReported.empty());
}

// A wired machine knows the names of its services, and reports a rule that
// never fired when it ends.
TEST(Faults, AMachineDeclaresItsServicesNames) {
  Reports reports;
  {
    stelo::Machine m;
    for (const char* name : {"kernel.DosOpen", "devhlp.AllocGDTSelector", "prf.PrfOpenProfile",
                             "win.WinMessageBox", "mm.HhpAllocMem", "shell.WinCreateObject"})
      EXPECT_NE(m.faults().find(name), nullptr) << name;
    EXPECT_EQ(m.faults().find("kernel.DosOpen")->code, uint32_t(ERROR_ACCESS_DENIED));
    for (const FaultPoint& p : m.faults().known()) {
      EXPECT_NE(p.name.find('.'), std::string_view::npos) << p.name;
      EXPECT_FALSE(p.effect.empty()) << p.name;
    }
    m.faults().failAt("kernel.DosOpen", 1);
  }
  ASSERT_EQ(gReported.size(), 1u);
  EXPECT_EQ(gReported[0],
            "fault rule kernel.DosOpen at call 1 never fired (the service was called 0 times)");
}

}  // namespace
