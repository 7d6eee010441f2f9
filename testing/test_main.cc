// main() of every test program. HOME and XDG_DATA_HOME point into a
// throw-away folder, so that nothing a test writes (heartbeat files, say)
// lands in the real user's folders.
#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/temp_dir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  firebase::test::TempDir home;
#if defined(_WIN32)
  _putenv_s("LOCALAPPDATA", home.path().c_str());
#else
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", home.Join("data").c_str(), 1);
#endif
  return RUN_ALL_TESTS();
}
