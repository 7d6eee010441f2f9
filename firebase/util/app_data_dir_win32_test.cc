// The application data folder on Windows: the known folder LocalAppData of
// the shell and the wide-character directory calls.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "firebase/util/app_data_dir.h"
#include "firebase/util/native_text.h"

namespace firebase {
namespace {

bool IsFolder(const NativeString& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The known folder as the shell reports it, and a folder of this test
// beneath it that is removed afterwards.
class AppDataDirWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    PWSTR path = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path),
              S_OK);
    known_ = path;
    CoTaskMemFree(path);
    name_ = std::string("marrowstanza-test-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            "-" + std::to_string(GetCurrentProcessId());
    base_ = known_ + L"/" + Utf8ToNative(name_);
  }
  void TearDown() override {
    // Deepest first; what a test did not create fails quietly.
    for (const wchar_t* leaf :
         {L"/inner/gr\u00fc\u00df", L"/inner", L"/file", L""}) {
      NativeString path = base_ + leaf;
      if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
    }
  }

  std::string Utf8(const NativeString& path) {
    return NativeToUtf8(path.data(), path.size());
  }

  NativeString known_;
  std::string name_;
  NativeString base_;
};

TEST_F(AppDataDirWin32Test, CreatesNestedFoldersUnderTheKnownFolder) {
  std::string error;
  const std::string name = name_ + "/inner/gr\xc3\xbc\xc3\x9f";
  std::string path = AppDataDir(name.c_str(), true, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(path, Utf8(known_) + "/" + name);
  EXPECT_TRUE(IsFolder(base_));
  EXPECT_TRUE(IsFolder(base_ + L"/inner"));
  EXPECT_TRUE(IsFolder(base_ + L"/inner/gr\u00fc\u00df"));
  // A second call finds it there.
  EXPECT_EQ(AppDataDir(name.c_str(), true, &error), path);
  EXPECT_EQ(error, "");

  NativeString folder;
  ASSERT_TRUE(LocalAppDataFolder(false, &folder, &error));
  EXPECT_EQ(folder, known_);
}

TEST_F(AppDataDirWin32Test, WithoutCreateOnlyNamesThePath) {
  const std::string name = name_ + "/inner";
  EXPECT_EQ(AppDataDir(name.c_str(), false), Utf8(known_) + "/" + name);
  EXPECT_FALSE(IsFolder(base_));
}

TEST_F(AppDataDirWin32Test, EnsureDirectoryReportsWhatIsInTheWay) {
  ASSERT_TRUE(EnsureDirectory(base_));
  EXPECT_TRUE(EnsureDirectory(base_));  // Already a folder.

  // CreateDirectoryW on an existing file.
  const NativeString file = base_ + L"/file";
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  std::string error;
  EXPECT_FALSE(EnsureDirectory(file, &error));
  EXPECT_EQ(error, "Could not create directory " + Utf8(file) +
                       ": non-directory already exists");

  const NativeString orphan = base_ + L"/missing/child";
  EXPECT_FALSE(EnsureDirectory(orphan, &error));
  EXPECT_EQ(error, "Could not create directory " + Utf8(orphan));

  // A file where one of the app's folders should be fails AppDataDir.
  const std::string name = name_ + "/file/inner";
  EXPECT_EQ(AppDataDir(name.c_str(), true, &error), "");
  EXPECT_EQ(error, "Could not create directory " + Utf8(file) +
                       ": non-directory already exists");
}

}  // namespace
}  // namespace firebase
