/*
 * Tests HeartbeatStorage on files under data_home_.path(), with RecordingLogger capturing each
 * logged line, and compares those lines exactly. The tests cover the key-to-name rule, file
 * creation, a round trip checked byte by byte, the size limit, damaged contents and folders or
 * files that cannot be opened.
 */
#include "firebase/heartbeat/heartbeat_storage.h"

#include <flatbuffers/flatbuffers.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/data_home.h"
#include "testing/recording_logger.h"

namespace firebase {
namespace heartbeat {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Reads the whole file as raw bytes, NULs included.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Truncates, then writes every byte of contents, so padding and \xff bytes reach the file
// unchanged.
void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << contents;
}

// In map order "fire-cpp/11.0.0" sorts before "fire-cpp/12.0.0 ...", which fixes the entry
// positions the layout test expects.
const StoredHeartbeats kRecords = {
    "2024-03-09",
    {{"fire-cpp/12.0.0 fire-cpp-os/windows", {"2024-03-08", "2024-03-09"}},
     {"fire-cpp/11.0.0", {"2024-01-31"}}}};

class HeartbeatStorageTest : public ::testing::Test {
 protected:
  test::DataHome data_home_;
  test::RecordingLogger logger_;
};

TEST_F(HeartbeatStorageTest, FileNameDropsForbiddenCharacters) {
  // The NUL case needs the explicit length 4, since the literal alone would stop at the NUL. The
  // last case shows non-ASCII UTF-8 bytes kept.
  const struct {
    std::string key;
    std::string name;
  } cases[] = {
      {"alpha.beta.__FIRAPP_DEFAULT", "heartbeats-alphabeta__FIRAPP_DEFAULT"},
      {".plain", "heartbeats-plain"},
      {"/\\?%*:|\"<>.,;=", "heartbeats-"},
      {".../../etc/passwd", "heartbeats-etcpasswd"},
      {"..\\..\\x", "heartbeats-x"},
      {std::string(".a\0b", 4), "heartbeats-ab"},
      {".app 1-\xc3\xbc", "heartbeats-app 1-\xc3\xbc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeartbeatStorage::FileName(c.key), c.name) << c.key;
  }
}

TEST_F(HeartbeatStorageTest, CreatesAnEmptyFileThatCannotLeaveTheFolder) {
  const std::string folder = data_home_.path() + "/firebase-heartbeat";
  // Every dot and slash is dropped, so the key cannot climb out of the folder and becomes
  // "escapex".
  HeartbeatStorage storage(".../../../escape/x", logger_);
  EXPECT_EQ(storage.path(), folder + "/heartbeats-escapex");
  EXPECT_EQ(std::filesystem::path(storage.path()).parent_path(), folder);
  EXPECT_TRUE(std::filesystem::is_regular_file(storage.path()));
  EXPECT_EQ(std::filesystem::file_size(storage.path()), 0u);

  // A new file is an empty store, not a damaged one.
  StoredHeartbeats read = kRecords;
  // read starts as kRecords to show that the empty file really replaces it.
  EXPECT_TRUE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read, StoredHeartbeats());
  EXPECT_THAT(logger_.messages(), IsEmpty());
}

TEST_F(HeartbeatStorageTest, WritesTheFileFormatAndReadsItBack) {
  HeartbeatStorage storage(".format", logger_);
  ASSERT_TRUE(storage.WriteHeartbeats(kRecords));
  StoredHeartbeats read;
  ASSERT_TRUE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read, kRecords);

  // The layout, read by field slot rather than through the schema: root
  // fields last_logged_date, heartbeats; element fields user_agent, dates;
  // elements in map order.
  const std::string data = ReadFile(storage.path());
  // Slots 4 and 6 are the vtable offsets of a table's first and second fields.
  const auto* root = flatbuffers::GetRoot<flatbuffers::Table>(data.data());
  EXPECT_EQ(root->GetPointer<const flatbuffers::String*>(4)->str(),
            "2024-03-09");
  const auto* entries = root->GetPointer<
      const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::Table>>*>(6);
  ASSERT_EQ(entries->size(), 2u);
  // Entry 0 is the 11.0.0 agent by map order; entry 1 holds the two dates of the other agent.
  EXPECT_EQ(entries->Get(0)->GetPointer<const flatbuffers::String*>(4)->str(),
            "fire-cpp/11.0.0");
  const auto* dates = entries->Get(1)
                          ->GetPointer<const flatbuffers::Vector<
                              flatbuffers::Offset<flatbuffers::String>>*>(6);
  ASSERT_EQ(dates->size(), 2u);
  EXPECT_EQ(dates->Get(0)->str(), "2024-03-08");
  EXPECT_EQ(dates->Get(1)->str(), "2024-03-09");
  EXPECT_THAT(logger_.messages(), IsEmpty());
}

TEST_F(HeartbeatStorageTest, ReadsUpTo512000Bytes) {
  HeartbeatStorage storage(".large", logger_);
  std::string data = HeartbeatStorage::Encode(kRecords);
  // Zero padding after a valid buffer still verifies, so a file of exactly kMaxFileSize bytes
  // reads back as kRecords.
  data.resize(HeartbeatStorage::kMaxFileSize, '\0');
  WriteFile(storage.path(), data);
  StoredHeartbeats read;
  ASSERT_TRUE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read, kRecords);
  EXPECT_THAT(logger_.messages(), IsEmpty());

  // One byte over the limit is refused before any decoding is tried.
  data.push_back('\0');
  WriteFile(storage.path(), data);
  EXPECT_FALSE(storage.ReadHeartbeats(&read));
  EXPECT_THAT(logger_.messages(), ElementsAre("ERROR: '" + storage.path() +
                                              "' is too large to read."));
}

TEST_F(HeartbeatStorageTest, DamagedFileReadsAsEmptyWithAWarning) {
  HeartbeatStorage storage(".damaged", logger_);
  const std::string valid = HeartbeatStorage::Encode(kRecords);
  std::string outside = valid;
  outside[0] = '\x7f';  // Root offset beyond the end.
  // Truncated, root offset out of range, all zeros, all 0xff and plain text: each reads as empty
  // with a warning.
  const std::string cases[] = {
      valid.substr(0, valid.size() / 2), outside,        std::string(4, '\0'),
      std::string(64, '\xff'),           "not a buffer",
  };
  for (const std::string& data : cases) {
    WriteFile(storage.path(), data);
    // Cleared each pass so exactly one warning is expected per case.
    logger_.Clear();
    StoredHeartbeats read = kRecords;
    EXPECT_TRUE(storage.ReadHeartbeats(&read));
    EXPECT_EQ(read, StoredHeartbeats());
    EXPECT_THAT(logger_.messages(),
                ElementsAre("WARNING: '" + storage.path() +
                            "' holds no valid heartbeats; it reads as empty."));
  }
  // The next write replaces it.
  ASSERT_TRUE(storage.WriteHeartbeats(kRecords));
  StoredHeartbeats read;
  ASSERT_TRUE(storage.ReadHeartbeats(&read));
  EXPECT_EQ(read, kRecords);
}

TEST_F(HeartbeatStorageTest, MissingFolderFailsEveryOperationWithItsMessage) {
  std::filesystem::create_directories(data_home_.path());
  const std::string folder = data_home_.path() + "/firebase-heartbeat";
  // A regular file in the folder's place makes AppDataDir fail, so the path stays empty.
  WriteFile(folder, "a file, not a folder");
  HeartbeatStorage storage(".nofolder", logger_);

  EXPECT_EQ(storage.path(), "");
  StoredHeartbeats read;
  EXPECT_FALSE(storage.ReadHeartbeats(&read));
  EXPECT_FALSE(storage.WriteHeartbeats(kRecords));
  // The first two lines come from the constructor, the next two from the read and the write.
  EXPECT_THAT(logger_.messages(),
              ElementsAre("ERROR: Could not create directory " + folder +
                              ": non-directory already exists",
                          "ERROR: Unable to open ''.",
                          "ERROR: Unable to open '' for reading.",
                          "ERROR: Unable to open '' for writing."));
}

TEST_F(HeartbeatStorageTest, UnopenableFileIsReportedWithItsPath) {
  const std::string path =
      data_home_.path() + "/firebase-heartbeat/heartbeats-dir";
  // A directory at the file's path still yields a path, but the constructor's open fails, so the
  // messages carry the full path.
  std::filesystem::create_directories(path);
  HeartbeatStorage storage(".dir", logger_);
  ASSERT_EQ(storage.path(), path);
  EXPECT_FALSE(storage.WriteHeartbeats(kRecords));
  EXPECT_THAT(logger_.messages(),
              ElementsAre("ERROR: Unable to open '" + path + "'.",
                          "ERROR: Unable to open '" + path + "' for writing."));
}

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
