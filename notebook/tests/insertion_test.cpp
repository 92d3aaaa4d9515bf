// The setup program inserting the notebook's pages, per build.
#include <gtest/gtest.h>

#include "notebook/tests/page_fixture.h"

namespace {

using nbtest::PageFixture;

class Insertion : public ::testing::TestWithParam<const char*> {};

TEST_P(Insertion, EightPagesInOrder) {
  PageFixture f(GetParam(), {.open = false});
  const auto entries = f.open();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].result, 1u) << entries[0].error;
  const auto pages = f.pages();
  const char* tabs[] = {"Setup",    "Source",      "Align",     "Cropping",
                        "VGA Sync", "Preferences", "Color Key", "Capture"};
  ASSERT_EQ(pages.size(), 8u);
  for (unsigned k = 0; k < 8; ++k) {
    EXPECT_EQ(pages[k].tab, tabs[k]);
    EXPECT_EQ(pages[k].status, "Page " + std::to_string(k + 1) + " of 8");
    EXPECT_NE(pages[k].window, 0u);
  }
  for (const auto& b : f.boxes()) ADD_FAILURE() << b.text;
}

INSTANTIATE_TEST_SUITE_P(Builds, Insertion, nbtest::AllBuilds(), nbtest::BuildName);

}  // namespace
