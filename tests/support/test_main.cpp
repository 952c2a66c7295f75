// Test entry: installs the platform-backed machine seam (tests pin its clock when they need to).
#include <gtest/gtest.h>

#include "tests/support/test_system.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  zuvo::core::install_system(zuvo::test::machine());
  return RUN_ALL_TESTS();
}
