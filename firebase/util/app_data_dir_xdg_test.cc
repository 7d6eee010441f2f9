/*
 * Tests AppDataDir, EnsureDirectory and the XDG lookup with HOME and XDG_DATA_HOME pointed into a
 * fresh temporary folder. XDG_DATA_HOME is "xdg/data" under that folder and does not exist yet, so
 * the tests can see whether its parents get created. TearDown restores both variables, unsetting
 * XDG_DATA_HOME when it was unset before.
 */
#include "firebase/util/app_data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/temp_dir.h"

namespace firebase {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Points the data folder variables somewhere fresh for one test.
class AppDataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_home_ = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    // Whether the variable was set is kept apart from its value, so TearDown can unset it rather
    // than set it to empty.
    had_data_home_ = data != nullptr;
    if (had_data_home_) saved_data_home_ = data;
    setenv("HOME", temp_.path().c_str(), 1);
    data_home_ = temp_.Join("xdg/data");
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", saved_home_.c_str(), 1);
    if (had_data_home_) {
      setenv("XDG_DATA_HOME", saved_data_home_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

  test::TempDir temp_;
  std::string data_home_;
  std::string saved_home_;
  std::string saved_data_home_;
  bool had_data_home_ = false;
};

TEST_F(AppDataDirTest, CreatesTheFolderAndItsParents) {
  std::string error;
  std::string path = AppDataDir("firebase-heartbeat", true, &error);
  EXPECT_EQ(path, data_home_ + "/firebase-heartbeat");
  EXPECT_EQ(error, "");
  EXPECT_TRUE(IsFolder(path));
  // A second call finds it there.
  EXPECT_EQ(AppDataDir("firebase-heartbeat", true, &error), path);
  EXPECT_EQ(error, "");
}

TEST_F(AppDataDirTest, NestedNamesCreateEachLevel) {
  std::string path = AppDataDir("outer/inner", true);
  EXPECT_EQ(path, data_home_ + "/outer/inner");
  EXPECT_TRUE(IsFolder(data_home_ + "/outer"));
  EXPECT_TRUE(IsFolder(path));
}

TEST_F(AppDataDirTest, WithoutCreateOnlyNamesThePath) {
  EXPECT_EQ(AppDataDir("x", false), data_home_ + "/x");
  // Without create nothing is made, not even the data folder itself.
  EXPECT_FALSE(IsFolder(data_home_));
}

TEST_F(AppDataDirTest, FallsBackToHomeWhenDataHomeIsUnsetOrRelative) {
  // Unset, empty and relative values are all ignored, since only values starting with "/" count.
  for (const char* value : {static_cast<const char*>(nullptr), "", "rel"}) {
    if (value == nullptr) {
      unsetenv("XDG_DATA_HOME");
    } else {
      setenv("XDG_DATA_HOME", value, 1);
    }
    EXPECT_EQ(AppDataDir("x", false), temp_.path() + "/.local/share/x");
  }
  unsetenv("HOME");
  std::string error;
  // With neither variable usable the lookup fails and reports ENOENT's value.
  EXPECT_EQ(AppDataDir("x", false, &error), "");
  EXPECT_EQ(error,
            "Failed to find the local application data directory (error "
            "code: 2)");
}

TEST_F(AppDataDirTest, RejectsNamesThatWouldLeaveTheDataFolder) {
  struct Case {
    const char* name;
    const char* error;
  };
  const char* kParts =
      "AppDataDir failed: app_name should not contain empty, \".\" or "
      "\"..\" parts";
  // Each part is checked separately. "a/../../b" fails on its "..", "/etc" and "a/" fail on an
  // empty first or last part, and "a//b" fails on its empty middle part.
  const Case cases[] = {
      {nullptr, "AppDataDir failed: no app_name provided"},
      {"", "AppDataDir failed: no app_name provided"},
      {"a\\b",
       "AppDataDir failed: app_name should not contain backward "
       "slashes"},
      {"..", kParts},
      {"a/../../b", kParts},
      {"/etc", kParts},
      {"a//b", kParts},
      {"a/", kParts},
      {".", kParts},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(AppDataDir(c.name, true, &error), "");
    EXPECT_EQ(error, c.error) << (c.name ? c.name : "(null)");
  }
  // Rejected before the file system is touched.
  EXPECT_FALSE(IsFolder(data_home_));
}

TEST_F(AppDataDirTest, EnsureDirectoryReportsWhatIsInTheWay) {
  std::string file = temp_.Join("file");
  std::ofstream(file) << "x";
  std::string error;
  EXPECT_FALSE(EnsureDirectory(file, &error));
  EXPECT_EQ(error, "Could not create directory " + file +
                       ": non-directory already exists");
  EXPECT_FALSE(EnsureDirectory(temp_.Join("missing/child"), &error));
  EXPECT_EQ(error, "Could not create directory " + temp_.Join("missing/child"));
  // An existing folder is success, and a null error pointer is allowed.
  EXPECT_TRUE(EnsureDirectory(temp_.path(), nullptr));

  // A file where the app's folder should be fails AppDataDir likewise.
  std::ofstream(temp_.Join("xdg")) << "x";
  EXPECT_EQ(AppDataDir("app", true, &error), "");
  EXPECT_EQ(error, "Could not create directory " + temp_.Join("xdg") +
                       ": non-directory already exists");
}

}  // namespace
}  // namespace firebase
