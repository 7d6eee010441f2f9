/*
 * Tests UserSecureVaultInternal against an in-memory credential vault: chunk names, sizes and
 * comments, the order of vault calls a save makes, the log level and text for each failure code,
 * how a save that fails part-way restores or removes, DeleteAllData staying inside its namespace,
 * and the limits on names and comments. Each test gets a fresh vault and a store with domain
 * "auth" and app id "com.example.demo". RecordCalls hooks the vault to list every later call in
 * calls_. log_ captures everything logged, so tests can check levels, texts and that record bytes
 * never appear.
 */
#include "firebase/secure/user_secure_vault_internal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "firebase/secure/memory_credential_vault.h"
#include "testing/log_capture.h"

namespace firebase {
namespace app {
namespace secure {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The fixture store's namespace: the app id, ".firebase.", then the domain.
const char kNamespace[] = "com.example.demo.firebase.auth";

// A record of `size` bytes that differs from any other of another `seed`
// and holds a marker that must never reach the log.
std::string Record(size_t size, char seed) {
  // The marker comes first so that any record of 13 or more bytes carries it whole into a leak.
  // Shorter records keep only a prefix of it, and Record(0, ...) is empty.
  std::string record = "SECRET-MARKER";
  while (record.size() < size) record.push_back(static_cast<char>(seed++));
  record.resize(size);
  return record;
}

// Builds expected names by hand rather than through TargetName, so any change to the naming scheme
// makes the tests fail.
std::string Target(const std::string& key, int chunk) {
  return std::string(kNamespace) + "/" + key + "[" + std::to_string(chunk) +
         "]";
}

class UserSecureVaultInternalTest : public ::testing::Test {
 protected:
  UserSecureVaultInternalTest()
      : vault_(std::make_shared<MemoryCredentialVault>()),
        store_("auth", "com.example.demo", vault_) {}

  // Every vault call from now on, as "Read <target>" and so on.
  std::vector<std::string>* RecordCalls() {
    // Installed only when asked, so calls made while a test sets up its state are not listed.
    vault_->SetHook([this](MemoryCredentialVault::Operation operation,
                           const std::string& target) {
      static const char* const kNames[] = {"Read", "Write", "Delete",
                                           "Enumerate"};
      calls_.push_back(std::string(kNames[operation]) + " " + target);
    });
    return &calls_;
  }

  firebase::test::LogCapture log_;
  std::shared_ptr<MemoryCredentialVault> vault_;
  // Declared after vault_ so that vault_ already exists when the initializer list hands it to the
  // store.
  UserSecureVaultInternal store_;
  std::vector<std::string> calls_;
};

TEST_F(UserSecureVaultInternalTest, SplitsRecordIntoNamedChunks) {
  const std::string record = Record(6000, 'a');
  store_.SaveUserData("demo app", record);

  std::vector<Credential> stored = vault_->credentials();
  ASSERT_EQ(stored.size(), 3u);
  // 6000 bytes in chunks of 2560: 2560 + 2560 + 880.
  const size_t sizes[] = {2560, 2560, 880};
  for (int i = 0; i < 3; ++i) {
    const std::string target = Target("demo app", i);
    EXPECT_EQ(stored[i].target_name, target);
    EXPECT_EQ(stored[i].type, kCredentialTypeGeneric);
    EXPECT_EQ(stored[i].comment, "Firebase auth persistent data for " + target);
    EXPECT_EQ(stored[i].blob.size(), sizes[i]);
  }
  EXPECT_EQ(store_.LoadUserData("demo app"), record);
  EXPECT_FALSE(log_.ContainsFragment("SECRET-MARKER"));
}

TEST_F(UserSecureVaultInternalTest, SaveWritesFirstThenTrimsTheOldRecord) {
  store_.SaveUserData("app", Record(6000, 'a'));
  const std::string shorter = Record(100, 'b');
  // Recording starts after the first save, so the list holds only the second save's calls.
  std::vector<std::string>* calls = RecordCalls();
  store_.SaveUserData("app", shorter);

  // The previous record is read (to put back after a failure), the new
  // chunk written over it, then the surplus chunks deleted.
  EXPECT_THAT(
      *calls,
      ElementsAre("Read " + Target("app", 0), "Read " + Target("app", 1),
                  "Read " + Target("app", 2), "Read " + Target("app", 3),
                  "Write " + Target("app", 0), "Delete " + Target("app", 1),
                  "Delete " + Target("app", 2), "Delete " + Target("app", 3)));
  // Chunk 3 never existed; its failed deletion is what ends the trim.
  EXPECT_THAT(vault_->target_names(), ElementsAre(Target("app", 0)));
  EXPECT_EQ(store_.LoadUserData("app"), shorter);
}

TEST_F(UserSecureVaultInternalTest, RecordBoundariesAndEmptyData) {
  for (size_t size : {1u, 2559u, 2560u, 2561u, 5120u}) {
    SCOPED_TRACE(size);
    const std::string record = Record(size, 'c');
    store_.SaveUserData("app", record);
    // Ceiling division by the chunk size: 1 and 2559 give 1 chunk, while 2560 gives 1, and 2561
    // and 5120 give 2.
    EXPECT_EQ(vault_->credentials().size(), (size + 2559) / 2560);
    EXPECT_EQ(store_.LoadUserData("app"), record);
  }
  // Empty data stores no chunk at all. Its load then finds chunk 0 missing and returns empty.
  store_.SaveUserData("app", "");
  EXPECT_THAT(vault_->target_names(), IsEmpty());
}

TEST_F(UserSecureVaultInternalTest, NeverSavedKeyLoadsEmpty) {
  EXPECT_EQ(store_.LoadUserData("nobody"), "");
  // A record that was never saved is reported only at debug level.
  EXPECT_TRUE(log_.Contains(
      kLogLevelDebug,
      "LoadUserData: Credential " + Target("nobody", 0) + " not found"));
}

// Every code, on every kind of call: its log level and text, no assertion,
// and the stored record left as it was.
TEST_F(UserSecureVaultInternalTest, ReportsEachFailureCode) {
  struct Case {
    VaultStatus status;
    LogLevel level;
    const char* format;  // %s: operation, then target.
  };
  // Each code paired with the level and text it must log. Codes with no text of their own fall
  // back to the generic message carrying the number.
  const Case kCases[] = {
      {1168, kLogLevelDebug, "%s: Credential %s not found"},
      {1312, kLogLevelWarning, "%s: No logon session for credential %s"},
      {1004, kLogLevelError, "%s: Invalid flags for credential %s"},
      {87, kLogLevelError, "%s: Invalid paremeter for credential %s"},
      {5, kLogLevelWarning,
       "%s: Operation on credential %s failed with error 5"},
  };
  auto text = [](const char* format, const char* operation,
                 const std::string& target) {
    char buffer[512];
    snprintf(buffer, sizeof(buffer), format, operation, target.c_str());
    return std::string(buffer);
  };
  const std::string record = Record(3000, 'd');
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.status);
    // Saved again each round, so every case starts from the same 3000-byte, two-chunk record.
    store_.SaveUserData("app", record);
    log_.Clear();

    vault_->InjectFailure(MemoryCredentialVault::kRead, c.status);
    EXPECT_EQ(store_.LoadUserData("app"), "");
    EXPECT_TRUE(log_.Contains(
        c.level, text(c.format, "LoadUserData", Target("app", 0))));

    vault_->InjectFailure(MemoryCredentialVault::kWrite, c.status);
    // The write of chunk 0 fails before anything is written, so the two-chunk record still loads
    // whole below.
    store_.SaveUserData("app", Record(100, 'e'));
    EXPECT_TRUE(log_.Contains(
        c.level, text(c.format, "SaveUserData", Target("app", 0))));
    EXPECT_EQ(store_.LoadUserData("app"), record);

    vault_->InjectFailure(MemoryCredentialVault::kDelete, c.status);
    store_.DeleteUserData("app");
    EXPECT_TRUE(log_.Contains(
        c.level, text(c.format, "DeleteUserData", Target("app", 0))));
    EXPECT_EQ(store_.LoadUserData("app"), record);

    vault_->InjectFailure(MemoryCredentialVault::kEnumerate, c.status);
    store_.DeleteAllData();
    EXPECT_TRUE(log_.Contains(c.level, text(c.format, "DeleteAllData",
                                            std::string(kNamespace) + "/*")));
    EXPECT_EQ(store_.LoadUserData("app"), record);

    EXPECT_THAT(log_.messages(kLogLevelAssert), IsEmpty());
  }
}

// A save that fails after it has changed something leaves the previous
// record, whole, and nothing else.
TEST_F(UserSecureVaultInternalTest, SaveFailingPartWayKeepsPreviousRecord) {
  struct Case {
    const char* name;
    size_t previous_size;  // 0: no previous record.
    size_t new_size;
    MemoryCredentialVault::Operation failing;
    int after;  // Calls of `failing` that succeed first.
  };
  // At 2560 bytes a chunk, 100, 3000, 6000 and 9000 bytes take 1, 2, 3 and 4 chunks. For example,
  // "last write of a longer record" rewrites chunks 0 to 2 of a two-chunk record, and only chunk 3
  // fails.
  const Case kCases[] = {
      {"second write of a longer record", 6000, 9000,
       MemoryCredentialVault::kWrite, 1},
      {"last write of a longer record", 3000, 9000,
       MemoryCredentialVault::kWrite, 3},
      {"second write of a shorter record", 9000, 6000,
       MemoryCredentialVault::kWrite, 1},
      {"trimming a longer old record", 9000, 100,
       MemoryCredentialVault::kDelete, 0},
      {"second write, nothing stored before", 0, 6000,
       MemoryCredentialVault::kWrite, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case stored, so each case starts with no record.
    store_.DeleteUserData("app");
    const std::string previous = Record(c.previous_size, 'f');
    if (c.previous_size > 0) store_.SaveUserData("app", previous);
    std::vector<std::string> before = vault_->target_names();

    // The first c.after calls of the failing operation succeed, so the failure lands part-way
    // through the save.
    vault_->InjectFailure(c.failing, kVaultErrorNoLogonSession, c.after);
    store_.SaveUserData("app", Record(c.new_size, 'g'));
    // Cleared before checking, so the load below is not itself failed.
    vault_->ClearFailures();

    // The same names as before: no chunk of the new record is left over, such as chunk 3 of a
    // 9000-byte save over 6000 bytes.
    EXPECT_EQ(vault_->target_names(), before);
    EXPECT_EQ(store_.LoadUserData("app"), c.previous_size > 0 ? previous : "");
  }
}

TEST_F(UserSecureVaultInternalTest, SaveThatCannotRestoreRemovesItsRemains) {
  store_.SaveUserData("app", Record(6000, 'h'));
  // The second write fails, and so does every write after it.
  vault_->InjectFailure(MemoryCredentialVault::kWrite, kVaultErrorInternal, 1,
                        -1);
  // The restore needs writes too, and those fail, so the store falls back to deleting every chunk
  // it can find.
  store_.SaveUserData("app", Record(9000, 'i'));
  EXPECT_THAT(vault_->target_names(), IsEmpty());
}

TEST_F(UserSecureVaultInternalTest, DeleteAllDataKeepsOtherNamespaces) {
  UserSecureVaultInternal other("auth", "com.example.other", vault_);
  store_.SaveUserData("one", Record(3000, 'j'));
  store_.SaveUserData("two", Record(10, 'k'));
  other.SaveUserData("one", Record(10, 'l'));

  // A failing deletion is reported and the others still go.
  vault_->InjectFailure(MemoryCredentialVault::kDelete, kVaultErrorInternal);
  // The injected failure hits one[0]. one[1] and two[0] are still deleted, and the other
  // namespace's chunk is not touched.
  store_.DeleteAllData();
  EXPECT_TRUE(log_.Contains(kLogLevelWarning,
                            "DeleteAllData: Operation on credential " +
                                Target("one", 0) + " failed with error 1359"));
  EXPECT_THAT(
      vault_->target_names(),
      ElementsAre(Target("one", 0), "com.example.other.firebase.auth/one[0]"));

  // With no failure injected, the remaining chunk of this namespace goes.
  store_.DeleteAllData();
  EXPECT_THAT(vault_->target_names(),
              ElementsAre("com.example.other.firebase.auth/one[0]"));
}

// Names come from app names and app identifiers, which the store does not
// control: over-long or odd ones fail cleanly, and comments are cut.
TEST_F(UserSecureVaultInternalTest, NamesBeyondTheStoresLimits) {
  // The key alone fills the name limit, so with the namespace prefix added the name is too long.
  const std::string too_long(kMaxTargetNameLength, 'x');
  // The length is given explicitly so the string keeps its embedded NUL and the bytes after it.
  const std::string with_nul("app\0name", 8);
  for (const std::string& key : {too_long, with_nul}) {
    log_.Clear();
    store_.SaveUserData(key, "data");
    EXPECT_EQ(store_.LoadUserData(key), "");
    EXPECT_THAT(vault_->target_names(), IsEmpty());
    // Two errors: one from the save and one from the load.
    EXPECT_EQ(log_.messages(kLogLevelError).size(), 2u);
    EXPECT_TRUE(log_.ContainsFragment("Invalid paremeter for credential"));
    EXPECT_THAT(log_.messages(kLogLevelAssert), IsEmpty());
  }

  // 200 two-byte characters: the comment is cut to 256 bytes or fewer, on
  // a character boundary.
  std::string key;
  // A 400-byte key makes the comment prefix plus target name longer than the comment limit.
  for (int i = 0; i < 200; ++i) key += "\xC3\xA9";
  const std::string record = Record(3000, 'm');
  store_.SaveUserData(key, record);
  EXPECT_EQ(store_.LoadUserData(key), record);
  for (const Credential& credential : vault_->credentials()) {
    const std::string full =
        "Firebase auth persistent data for " + credential.target_name;
    EXPECT_LE(credential.comment.size(), kMaxCommentLength);
    // Cutting back to a character boundary drops at most one byte of a two-byte character, so at
    // least limit minus one bytes remain.
    EXPECT_GE(credential.comment.size(), kMaxCommentLength - 1);
    EXPECT_EQ(full.compare(0, credential.comment.size(), credential.comment),
              0);
    // Continuation bytes have their top two bits set to 10. The byte just past the cut must not be
    // one, so the cut falls between characters.
    EXPECT_NE(
        static_cast<unsigned char>(full[credential.comment.size()]) & 0xC0,
        0x80);
  }
}

}  // namespace
}  // namespace secure
}  // namespace app
}  // namespace firebase
