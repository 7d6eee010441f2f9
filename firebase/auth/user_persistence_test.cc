// The signed-in user across restarts: the stored record's layout, loading
// at Auth creation, saving and deleting as the state changes, and the
// store's failures, all with an in-memory credential vault.
#include "firebase/auth/user_persistence.h"

#include <flatbuffers/flatbuffers.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/app_options.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/persisted_user.h"
#include "firebase/base/semaphore.h"
#include "firebase/secure/user_secure_manager.h"
#include "firebase/secure/user_secure_vault_internal.h"
#include "testing/auth_worker.h"
#include "testing/counting_listeners.h"
#include "testing/fake_auth_session.h"
#include "testing/future_wait.h"
#include "testing/log_capture.h"
#include "testing/test_apps.h"

namespace firebase {
namespace auth {
namespace {

using app::secure::MemoryCredentialVault;
using app::secure::UserSecureManager;
using firebase::test::FakeAuthService;
using firebase::test::HttpReply;
using firebase::test::WaitForFuture;

// The vtable slots of the stored tables.
constexpr flatbuffers::voffset_t kRootStringSlots[] = {4,  6,  8,  10, 12,
                                                       14, 20, 22, 24};
constexpr flatbuffers::voffset_t kRootScalarSlots[] = {16, 18, 26, 28, 30, 32};
constexpr flatbuffers::voffset_t kProviderDataSlot = 34;
constexpr flatbuffers::voffset_t kProviderStringSlots[] = {4, 6, 8, 10, 12, 14};

std::string Text(const flatbuffers::Table* table, flatbuffers::voffset_t slot) {
  auto* text = table->GetPointer<const flatbuffers::String*>(slot);
  return text != nullptr ? text->str() : "<absent>";
}

std::string Encode(const std::string& bytes) {
  std::string text;
  UserSecureManager::BinaryToAscii(bytes, &text);
  return text;
}

UserData SomeUser() {
  UserData user;
  user.uid = "uid-1";
  user.email = "a@example.com";
  user.display_name = "Ada";
  user.photo_url = "https://example.com/a.png";
  user.provider_id = "Firebase";
  user.phone_number = "+15550100";
  user.is_email_verified = true;
  user.id_token = "id-token";
  user.refresh_token = "refresh-token";
  user.access_token = "id-token";
  user.access_token_expiration_date = 1700003600;
  user.has_email_password_credential = true;
  user.last_sign_in_timestamp = 1700000001000;
  user.creation_timestamp = 1700000000000;
  return user;
}

void ExpectSameUser(const UserData& a, const UserData& b) {
  EXPECT_EQ(a.uid, b.uid);
  EXPECT_EQ(a.email, b.email);
  EXPECT_EQ(a.display_name, b.display_name);
  EXPECT_EQ(a.photo_url, b.photo_url);
  EXPECT_EQ(a.provider_id, b.provider_id);
  EXPECT_EQ(a.phone_number, b.phone_number);
  EXPECT_EQ(a.is_anonymous, b.is_anonymous);
  EXPECT_EQ(a.is_email_verified, b.is_email_verified);
  EXPECT_EQ(a.id_token, b.id_token);
  EXPECT_EQ(a.refresh_token, b.refresh_token);
  EXPECT_EQ(a.access_token, b.access_token);
  EXPECT_EQ(a.access_token_expiration_date, b.access_token_expiration_date);
  EXPECT_EQ(a.has_email_password_credential, b.has_email_password_credential);
  EXPECT_EQ(a.last_sign_in_timestamp, b.last_sign_in_timestamp);
  EXPECT_EQ(a.creation_timestamp, b.creation_timestamp);
}

TEST(PersistedUserTest, EveryStringIsWrittenAndZeroesAreNot) {
  UserData anonymous;
  anonymous.uid = "anon-1";
  anonymous.provider_id = "Firebase";
  anonymous.is_anonymous = true;
  anonymous.id_token = "t";
  std::string bytes = SerializePersistedUser(anonymous, {});

  // Read with nothing but the FlatBuffers wire format.
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* root = flatbuffers::GetRoot<flatbuffers::Table>(data);
  for (flatbuffers::voffset_t slot : kRootStringSlots) {
    EXPECT_NE(root->GetOptionalFieldOffset(slot), 0) << slot;
  }
  EXPECT_EQ(Text(root, 4), "anon-1");
  EXPECT_EQ(Text(root, 6), "");
  EXPECT_EQ(Text(root, 20), "t");
  // Only the one flag that is set.
  for (flatbuffers::voffset_t slot : kRootScalarSlots) {
    EXPECT_EQ(root->GetOptionalFieldOffset(slot) != 0, slot == 16) << slot;
  }
  EXPECT_EQ(root->GetField<uint8_t>(16, 0), 1);
  auto* providers = root->GetPointer<
      const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::Table>>*>(
      kProviderDataSlot);
  ASSERT_NE(providers, nullptr);
  EXPECT_EQ(providers->size(), 0u);

  UserData loaded;
  std::vector<UserInfoData> records{UserInfoData()};
  ASSERT_EQ(ParsePersistedUser(bytes, &loaded, &records),
            PersistedUserStatus::kOk);
  ExpectSameUser(loaded, anonymous);
  EXPECT_TRUE(records.empty());
}

TEST(PersistedUserTest, AFullUserWithProvidersRoundTrips) {
  UserData user = SomeUser();
  std::vector<UserInfoData> providers(3);
  for (int i = 0; i < 3; ++i) {
    providers[i].uid = "fed-" + std::to_string(i);
    providers[i].provider_id = i == 0 ? "password" : "google.com";
    providers[i].email = i == 2 ? "" : "p@example.com";
  }
  std::string bytes = SerializePersistedUser(user, providers);
  const auto* root = flatbuffers::GetRoot<flatbuffers::Table>(
      reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(root->GetField<int64_t>(26, 0), 1700003600);
  EXPECT_EQ(root->GetField<int64_t>(30, 0), 1700000001000);
  EXPECT_EQ(root->GetField<int64_t>(32, 0), 1700000000000);
  EXPECT_EQ(root->GetField<uint8_t>(28, 0), 1);
  auto* entries = root->GetPointer<
      const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::Table>>*>(
      kProviderDataSlot);
  ASSERT_EQ(entries->size(), 3u);
  for (flatbuffers::voffset_t slot : kProviderStringSlots) {
    EXPECT_NE(entries->Get(2)->GetOptionalFieldOffset(slot), 0) << slot;
  }
  EXPECT_EQ(Text(entries->Get(1), 4), "fed-1");
  EXPECT_EQ(Text(entries->Get(1), 12), "google.com");

  UserData loaded;
  std::vector<UserInfoData> records;
  ASSERT_EQ(ParsePersistedUser(bytes, &loaded, &records),
            PersistedUserStatus::kOk);
  ExpectSameUser(loaded, user);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].uid, "fed-2");
  EXPECT_EQ(records[2].email, "");
  EXPECT_EQ(records[0].provider_id, "password");
}

TEST(PersistedUserTest, WhatIsNotARecordIsRefused) {
  std::string valid = SerializePersistedUser(SomeUser(), {});
  const std::string cases[] = {
      "",
      "abc",
      std::string(64, '\xff'),
      valid.substr(0, valid.size() / 2),
      // A root offset that points outside the buffer.
      std::string("\xf0\xff\xff\x7f", 4) + valid.substr(4),
  };
  for (const std::string& bytes : cases) {
    UserData user = SomeUser();
    std::vector<UserInfoData> providers;
    EXPECT_EQ(ParsePersistedUser(bytes, &user, &providers),
              PersistedUserStatus::kUnverifiable);
    EXPECT_EQ(user.uid, "uid-1");  // Left alone.
  }
}

TEST(PersistedUserTest, AppIdentifier) {
  struct Case {
    const char* package_name;
    const char* project_id;
    const char* identifier;
  } cases[] = {
      {"com.example.app", "demo-project", "com.example.app.demo-project"},
      {"", "demo-project", "demo-project"},
      {"com.example.app", "", "com.example.app"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    AppOptions options;
    options.set_package_name(c.package_name);
    options.set_project_id(c.project_id);
    EXPECT_EQ(PersistenceAppIdentifier(options), c.identifier);
  }
}

class UserPersistenceTest : public ::testing::Test {
 protected:
  UserPersistenceTest() : session_("persistence_test", Options()) {}

  static AppOptions Options() {
    AppOptions options = firebase::test::RequiredAppOptions();
    options.set_package_name("org.marrowstanza.test");
    return options;
  }

  Auth* auth() { return session_.auth(); }
  FakeAuthService& service() { return session_.service(); }
  MemoryCredentialVault& vault() { return session_.store().vault(); }

  // Puts `text` in the store as the app's user, for the next Auth.
  void Store(const std::string& text) {
    session_.store().Save(session_.app_identifier(), session_.app()->name(),
                          text);
  }
  // Signs uid-1 in with a password provider and deletes the Auth: the user
  // is what the next one loads.
  void StoreSignedInUser() {
    ASSERT_EQ(session_.SignIn("uid-1", "tok-1", "a@example.com").error(),
              kAuthErrorNone);
    session_.DeleteAuth();
  }

  firebase::test::FakeAuthSession session_;
};

TEST_F(UserPersistenceTest, TheNextAuthFindsTheUserBeforeItsFirstNotification) {
  EXPECT_EQ(session_.app_identifier(), "org.marrowstanza.test.project");
  StoreSignedInUser();
  EXPECT_THAT(
      vault().target_names(),
      ::testing::ElementsAre("org.marrowstanza.test.project.firebase.auth/"
                             "persistence_test[0]"));

  session_.CreateAuth(/*hold_load=*/true);
  // Added while loading: called once, when the load is over, with the
  // user already there.
  firebase::test::CountingStateListener state;
  std::atomic<bool> valid_when_told{false};
  state.on_call = [&](Auth* a) {
    MutexLock lock(a->auth_data()->future_impl.mutex());
    valid_when_told = a->auth_data()->user_data != nullptr;
  };
  auth()->AddAuthStateListener(&state);
  EXPECT_EQ(state.calls, 0);
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    EXPECT_EQ(auth()->current_user().uid(), "uid-1");
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned);  // current_user() waits for the load.
  session_.ReleaseLoad();
  waiter.join();
  EXPECT_EQ(state.calls, 1);
  EXPECT_TRUE(valid_when_told);

  User user = auth()->current_user();
  EXPECT_EQ(user.email(), "a@example.com");
  EXPECT_FALSE(user.is_anonymous());
  EXPECT_EQ(user.metadata().creation_timestamp, 1700000000000u);
  ASSERT_EQ(user.provider_data().size(), 1u);
  EXPECT_EQ(user.provider_data()[0].provider_id(), "password");
  EXPECT_EQ(session_.UserData().refresh_token, "refresh-tok-1");
  // A fresh token is not renewed.
  for (const std::string& path : service().paths()) {
    EXPECT_NE(path, FakeAuthService::Path(FakeAuthService::kSecureToken));
  }
  auth()->RemoveAuthStateListener(&state);
}

// The load tells the state listeners, then the token listeners. A token
// listener that joins in between (here: added by a state listener as it
// hears the load) hears the load once, not once on joining and again.
TEST_F(UserPersistenceTest, ATokenListenerJoiningAmidTheLoadsNewsHearsItOnce) {
  StoreSignedInUser();
  session_.CreateAuth(/*hold_load=*/true);
  firebase::test::CountingTokenListener token;
  firebase::test::CountingStateListener state;
  state.on_call = [&](Auth* a) {
    if (state.calls == 1) a->AddIdTokenListener(&token);
  };
  auth()->AddAuthStateListener(&state);
  session_.ReleaseLoad();
  firebase::test::DrainAuthWorker(auth());
  EXPECT_EQ(state.calls, 1);
  EXPECT_EQ(token.calls, 1);
  auth()->RemoveIdTokenListener(&token);
  auth()->RemoveAuthStateListener(&state);
}

TEST_F(UserPersistenceTest, AnExpiredStoredTokenIsRenewedBeforeAnybodySeesIt) {
  UserData user = SomeUser();
  user.access_token_expiration_date = 1000;  // Long past.
  Store(Encode(SerializePersistedUser(user, {})));
  HttpReply renewal;
  renewal.body =
      R"({"id_token":"tok-new","refresh_token":"refresh-new","expires_in":"3600"})";
  service().SetReply(FakeAuthService::kSecureToken, renewal);

  session_.DeleteAuth();
  session_.CreateAuth(/*hold_load=*/true);
  firebase::test::CountingTokenListener token;
  std::string first_seen;
  token.on_call = [&](Auth* a) {
    if (token.calls == 1) {
      MutexLock lock(a->auth_data()->future_impl.mutex());
      first_seen = a->auth_data()->user_data->id_token;
    }
  };
  auth()->AddIdTokenListener(&token);
  session_.ReleaseLoad();
  firebase::test::DrainAuthWorker(auth());
  EXPECT_EQ(first_seen, "tok-new");
  EXPECT_EQ(token.calls, 1);
  ASSERT_THAT(service().paths(), ::testing::SizeIs(1));
  EXPECT_EQ(service().requests()[0].path,
            FakeAuthService::Path(FakeAuthService::kSecureToken));
  // Seen after loading: at registration, with the renewed token.
  firebase::test::CountingTokenListener later;
  std::string seen_later;
  later.on_call = [&](Auth* a) {
    MutexLock lock(a->auth_data()->future_impl.mutex());
    seen_later = a->auth_data()->user_data->id_token;
  };
  auth()->AddIdTokenListener(&later);
  EXPECT_EQ(seen_later, "tok-new");
  auth()->RemoveIdTokenListener(&later);
  auth()->RemoveIdTokenListener(&token);
}

TEST_F(UserPersistenceTest, ACorruptRecordIsReportedAndReplaced) {
  std::string not_a_buffer;
  UserSecureManager::BinaryToAscii("just some bytes, not a user",
                                   &not_a_buffer);
  struct Case {
    std::string stored;
    const char* warning;
  } cases[] = {
      {"QUJD", "Auth: Error decoding persistent user data."},
      {"#not*base64", "Auth: Error decoding persistent user data."},
      {"$41424", "Auth: Error decoding persistent user data."},
      {not_a_buffer, "Auth: Error verifying persistent user data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    session_.DeleteAuth();
    Store(c.stored);
    firebase::test::LogCapture log;
    session_.CreateAuth();
    EXPECT_TRUE(log.Contains(kLogLevelWarning, c.warning));
    EXPECT_FALSE(auth()->current_user().is_valid());
    EXPECT_EQ(session_.StoredText(), "");  // Deleted after the first notice.
  }
}

// An absent record needs no delete; an unreadable one is kept for the
// next run.
TEST_F(UserPersistenceTest, ALoadThatFindsNothingDeletesNothing) {
  EXPECT_EQ(vault().calls(MemoryCredentialVault::kDelete), 0);

  StoreSignedInUser();
  const std::string stored =
      session_.store().Load(session_.app_identifier(), session_.app()->name());
  ASSERT_FALSE(stored.empty());
  vault().InjectFailure(MemoryCredentialVault::kRead,
                        app::secure::kVaultErrorNoLogonSession);
  firebase::test::LogCapture log;
  session_.CreateAuth();
  EXPECT_FALSE(auth()->current_user().is_valid());
  EXPECT_TRUE(log.ContainsFragment("Failed to read user data for app"));
  EXPECT_EQ(session_.StoredText(), stored);

  session_.DeleteAuth();
  session_.CreateAuth();
  EXPECT_EQ(auth()->current_user().uid(), "uid-1");
}

TEST_F(UserPersistenceTest, ASignInDuringTheLoadWins) {
  StoreSignedInUser();
  session_.CreateAuth(/*hold_load=*/true);
  ASSERT_EQ(session_.SignIn("uid-2", "tok-2", "b@example.com").error(),
            kAuthErrorNone);
  session_.ReleaseLoad();
  firebase::test::DrainAuthWorker(auth());
  EXPECT_EQ(auth()->current_user().uid(), "uid-2");
  UserData stored;
  ASSERT_TRUE(session_.StoredUser(&stored));
  EXPECT_EQ(stored.uid, "uid-2");
}

TEST_F(UserPersistenceTest, ASignOutDuringTheLoadWinsAndForgetsTheRecord) {
  StoreSignedInUser();
  session_.CreateAuth(/*hold_load=*/true);
  auth()->SignOut();
  session_.ReleaseLoad();
  firebase::test::DrainAuthWorker(auth());
  EXPECT_FALSE(auth()->current_user().is_valid());
  EXPECT_EQ(session_.StoredText(), "");
  session_.DeleteAuth();
  session_.CreateAuth();
  EXPECT_FALSE(auth()->current_user().is_valid());
}

// The host's exit: once its window has closed it drains the credential
// stores' thread once (WaitForQueuedUserDataJobs) and ends; whatever is
// queued behind the drain never runs. A sign-in or sign-out that completed
// before the user quit must be in the store by then, also when the stored
// user was still loading.
class ExitDrainTest : public UserPersistenceTest {
 protected:
  ExitDrainTest() {
    // Writes take a while, as a real credential store's do: a job that the
    // drain left queued has not reached the vault when the test reads it.
    session_.SetVaultHook([slow = slow_](MemoryCredentialVault::Operation op,
                                         const std::string&) {
      if (*slow && op != MemoryCredentialVault::kRead) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    });
  }

  // Queues a job on the stores' thread, behind those queued so far, that
  // holds the thread until the Auth's worker has run what it was given:
  // with the load ahead of it, the load's first notification. Keep the
  // result until the job has run.
  std::unique_ptr<UserSecureManager> HoldStoreForTheWorker() {
    auto vault = std::make_shared<MemoryCredentialVault>();
    AuthData* data = session_.data();
    vault->SetHook([data](MemoryCredentialVault::Operation,
                          const std::string&) {
      Semaphore caught_up;
      data->auth_impl->scheduler.Schedule([&caught_up] { caught_up.Post(); });
      caught_up.Wait();
    });
    auto store = std::make_unique<UserSecureManager>(
        std::make_unique<app::secure::UserSecureVaultInternal>("auth", "held",
                                                               vault));
    store->LoadUserData("held");
    return store;
  }

  // The user quits at once: the held load ends a moment after the drain
  // began. Returns what the next run would find, read right after the
  // drain.
  std::string QuitAsTheHostDoes() {
    *slow_ = true;
    std::thread load_ends([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      session_.ReleaseLoad();
    });
    EXPECT_TRUE(app::secure::WaitForQueuedUserDataJobs(20000));
    std::string stored = session_.store().Load(session_.app_identifier(),
                                               session_.app()->name());
    *slow_ = false;
    load_ends.join();
    return stored;
  }

  std::shared_ptr<std::atomic<bool>> slow_ =
      std::make_shared<std::atomic<bool>>(false);
};

TEST_F(ExitDrainTest, ASignInDuringTheLoadReachesTheStoreBeforeTheHostEnds) {
  StoreSignedInUser();
  session_.CreateAuth(/*hold_load=*/true);
  auto held = HoldStoreForTheWorker();
  ASSERT_EQ(session_.SignIn("uid-2", "tok-2", "b@example.com").error(),
            kAuthErrorNone);
  std::string stored = QuitAsTheHostDoes();

  std::string bytes;
  ASSERT_TRUE(UserSecureManager::AsciiToBinary(stored, &bytes))
      << "nothing stored";
  UserData user;
  std::vector<UserInfoData> providers;
  ASSERT_EQ(ParsePersistedUser(bytes, &user, &providers),
            PersistedUserStatus::kOk);
  EXPECT_EQ(user.uid, "uid-2");
  EXPECT_EQ(user.refresh_token, "refresh-tok-2");
}

TEST_F(ExitDrainTest, ASignOutDuringTheLoadReachesTheStoreBeforeTheHostEnds) {
  StoreSignedInUser();
  session_.CreateAuth(/*hold_load=*/true);
  auto held = HoldStoreForTheWorker();
  auth()->SignOut();
  EXPECT_TRUE(QuitAsTheHostDoes().empty()) << "the signed-out user is stored";
}

// The stored anonymous user is reachable only through its refresh token:
// an anonymous sign-in asked for while it loads must find it rather than
// create another account over it.
TEST_F(UserPersistenceTest, AnAnonymousSignInDuringTheLoadReusesTheStoredOne) {
  service().ScriptSignIn(FakeAuthService::kSignupNewUser, "anon-1", "tok-a");
  Future<AuthResult> first = auth()->SignInAnonymously();
  ASSERT_TRUE(WaitForFuture(first));
  ASSERT_EQ(first.error(), kAuthErrorNone);
  ASSERT_TRUE(auth()->current_user().is_anonymous());
  session_.StoredText();
  session_.DeleteAuth();

  service().ScriptSignIn(FakeAuthService::kSignupNewUser, "anon-2", "tok-b");
  session_.CreateAuth(/*hold_load=*/true);
  service().ClearRequests();
  Future<AuthResult> again = auth()->SignInAnonymously();
  session_.ReleaseLoad();
  ASSERT_TRUE(WaitForFuture(again));
  ASSERT_EQ(again.error(), kAuthErrorNone);
  EXPECT_EQ(again.result()->user.uid(), "anon-1");
  EXPECT_EQ(auth()->current_user().uid(), "anon-1");
  for (const std::string& path : service().paths()) {
    EXPECT_NE(path, FakeAuthService::Path(FakeAuthService::kSignupNewUser));
  }
  UserData stored;
  ASSERT_TRUE(session_.StoredUser(&stored));
  EXPECT_EQ(stored.uid, "anon-1");
}

// An anonymous sign-in waits for the stored user. When the Auth is deleted
// during the load, the sign-in ends as cancelled then and there: neither
// its caller nor the deletion waits for a sign-in that will never run.
TEST_F(UserPersistenceTest, AnAnonymousSignInWaitingForTheLoadEndsWithTheAuth) {
  StoreSignedInUser();
  session_.CreateAuth(/*hold_load=*/true);
  struct Outcome {
    std::atomic<int> completions{0};
    std::atomic<int> error{-1};
  };
  auto outcome = std::make_shared<Outcome>();
  Future<AuthResult> waiting = auth()->SignInAnonymously();
  waiting.OnCompletion([outcome](const Future<AuthResult>& done) {
    outcome->error = done.error();
    ++outcome->completions;
  });
  auto deleted = std::make_shared<Semaphore>();
  std::thread deleter([this, deleted] {
    session_.DeleteAuth();
    deleted->Post();
  });
  bool deletion_ended = false;
  for (int i = 0; i < 2000 && outcome->completions == 0 && !deletion_ended;
       ++i) {
    deletion_ended = deleted->TimedWait(10);
  }
  session_.ReleaseLoad();
  deleter.join();
  EXPECT_EQ(outcome->completions, 1);
  EXPECT_EQ(outcome->error, kAuthErrorCancelled);
}

// A completion callback or listener runs on the Auth's worker, which also
// runs the load's first notification: asking there for the current user
// must answer at once with what is installed.
TEST_F(UserPersistenceTest, CurrentUserOnTheWorkerDoesNotWaitForTheLoad) {
  StoreSignedInUser();
  session_.CreateAuth(/*hold_load=*/true);
  auto answered = std::make_shared<Semaphore>();
  auto valid = std::make_shared<std::atomic<bool>>(true);
  Auth* a = auth();
  session_.data()->auth_impl->scheduler.Schedule([a, answered, valid] {
    *valid = a->current_user().is_valid();
    answered->Post();
  });
  bool in_time = answered->TimedWait(20000);
  // Frees a worker that waits, so that the Auth can still be deleted.
  if (!in_time) NotifyAuthStateListeners(session_.data());
  session_.ReleaseLoad();
  ASSERT_TRUE(in_time) << "current_user() on the worker waits for the load";
  EXPECT_FALSE(*valid);  // Nothing installed yet.
  EXPECT_EQ(auth()->current_user().uid(), "uid-1");
}

// A save that fails part-way puts the previous record back only when it
// belonged to the same user: after a switch, the next run must not start
// as the user who was signed in before.
TEST_F(UserPersistenceTest, AFailedSaveNeverBringsAnotherUserBack) {
  // Long tokens: the record takes several chunks.
  const std::string long_token(3000, 't');
  ASSERT_EQ(session_.SignIn("uid-1", "a" + long_token, "a@example.com").error(),
            kAuthErrorNone);
  UserData stored;
  ASSERT_TRUE(session_.StoredUser(&stored));
  ASSERT_EQ(stored.uid, "uid-1");

  // The same user in a new session: the previous record stays.
  vault().InjectFailure(MemoryCredentialVault::kWrite,
                        app::secure::kVaultErrorInternal, /*after=*/1);
  ASSERT_EQ(session_.SignIn("uid-1", "b" + long_token, "a@example.com").error(),
            kAuthErrorNone);
  ASSERT_TRUE(session_.StoredUser(&stored));
  EXPECT_EQ(stored.uid, "uid-1");
  EXPECT_EQ(stored.refresh_token, "refresh-a" + long_token);

  // Another user: nothing of either is left.
  vault().InjectFailure(MemoryCredentialVault::kWrite,
                        app::secure::kVaultErrorInternal, /*after=*/1);
  ASSERT_EQ(session_.SignIn("uid-2", "c" + long_token, "b@example.com").error(),
            kAuthErrorNone);
  EXPECT_EQ(session_.StoredText(), "");
  session_.DeleteAuth();
  session_.CreateAuth();
  EXPECT_FALSE(auth()->current_user().is_valid());
}

// A registry call that found the Auth keeps it until it returns: here
// one waits in current_user() for the held load while another thread
// deletes the Auth. Calls made once deletion has begun are refused.
TEST_F(UserPersistenceTest, ARegistryCallKeepsItsAuthThroughDeletion) {
  StoreSignedInUser();
  session_.CreateAuth(/*hold_load=*/true);
  App* app = session_.app();
  AuthData* data = session_.data();
  auto call = [app](AuthRegistryFunction id, void* args, void* out) {
    return app->function_registry().CallFunction(id, app, args, out);
  };
  size_t listeners;
  {
    MutexLock lock(data->listeners_mutex);
    listeners = data->auth_state_listeners.size();
  }
  auto uid = std::make_shared<std::string>();
  auto returned = std::make_shared<Semaphore>();
  std::thread caller([call, uid, returned] {
    call(kAuthFnGetCurrentUserUid, nullptr, uid.get());
    returned->Post();
  });
  // The caller waits once its listener is in.
  for (int i = 0; i < 20000; ++i) {
    {
      MutexLock lock(data->listeners_mutex);
      if (data->auth_state_listeners.size() > listeners) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  auto deleted = std::make_shared<Semaphore>();
  std::thread deleter([this, deleted] {
    session_.DeleteAuth();
    deleted->Post();
  });
  // Give the deletion time to begin before the load completes.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session_.ReleaseLoad();
  bool caller_returned = returned->TimedWait(20000);
  bool deletion_ended = deleted->TimedWait(20000);
  if (caller_returned) {
    caller.join();
  } else {
    caller.detach();
  }
  if (deletion_ended) {
    deleter.join();
  } else {
    deleter.detach();
  }
  ASSERT_TRUE(caller_returned) << "the registry call outlived its Auth";
  ASSERT_TRUE(deletion_ended);
  EXPECT_EQ(*uid, "uid-1");
  std::string refused = "untouched";
  EXPECT_FALSE(call(kAuthFnGetCurrentUserUid, nullptr, &refused));
}

TEST_F(UserPersistenceTest, ANewSessionOfTheSameUserIsStored) {
  ASSERT_EQ(session_.SignIn("uid-1", "tok-1").error(), kAuthErrorNone);
  UserData stored;
  ASSERT_TRUE(session_.StoredUser(&stored));
  EXPECT_EQ(stored.refresh_token, "refresh-tok-1");
  const int writes = vault().calls(MemoryCredentialVault::kWrite);

  // Same uid, same refresh token: nothing to write.
  ASSERT_EQ(session_.SignIn("uid-1", "tok-1").error(), kAuthErrorNone);
  session_.StoredText();
  EXPECT_EQ(vault().calls(MemoryCredentialVault::kWrite), writes);

  // Same uid, new refresh token (a revoked session signed in again).
  firebase::test::CountingStateListener state;
  auth()->AddAuthStateListener(&state);
  state.calls = 0;
  ASSERT_EQ(session_.SignIn("uid-1", "tok-2").error(), kAuthErrorNone);
  EXPECT_EQ(state.calls, 0);
  ASSERT_TRUE(session_.StoredUser(&stored));
  EXPECT_EQ(stored.refresh_token, "refresh-tok-2");
  auth()->RemoveAuthStateListener(&state);
}

TEST_F(UserPersistenceTest, SavesFollowTheStateTheyDescribe) {
  // Nobody signed in: a save writes nothing.
  const int writes = vault().calls(MemoryCredentialVault::kWrite);
  SaveUserDataNow(session_.data());
  EXPECT_EQ(auth()
                ->auth_data()
                ->auth_impl->user_data_persist->SaveUserData(session_.data())
                .status(),
            kFutureStatusInvalid);
  session_.StoredText();
  EXPECT_EQ(vault().calls(MemoryCredentialVault::kWrite), writes);

  // An account update finishing while the user signs out must not bring
  // the user back.
  HttpReply update;
  update.body =
      R"({"localId":"uid-1","email":"a@example.com","displayName":"X"})";
  for (int round = 0; round < 30; ++round) {
    ASSERT_EQ(session_.SignIn("uid-1", "tok-1", "a@example.com").error(),
              kAuthErrorNone);
    update.delay_ms = round % 3;
    service().SetReply(FakeAuthService::kSetAccountInfo, update);
    UserProfile profile;
    profile.display_name = "X";
    Future<void> future = auth()->current_user().UpdateUserProfile(profile);
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 5)));
    auth()->SignOut();
    ASSERT_TRUE(WaitForFuture(future));
    ASSERT_EQ(session_.StoredText(), "") << "round " << round;
  }
}

TEST_F(UserPersistenceTest, NoSecretInAnyLogLine) {
  firebase::test::LogCapture log(kLogLevelVerbose);
  const std::string password = "hunter2-password";
  const std::string id_token = "eyJsecret-id-token";
  service().ScriptSignIn(FakeAuthService::kSignupNewUser, "uid-s", id_token,
                         "s@example.com");
  ASSERT_EQ(WaitForFuture(auth()->CreateUserWithEmailAndPassword(
                "s@example.com", password.c_str())),
            true);
  service().ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-s", id_token,
                         "s@example.com");
  Future<AuthResult> signed_in =
      auth()->SignInWithEmailAndPassword("s@example.com", password.c_str());
  ASSERT_TRUE(WaitForFuture(signed_in));
  HttpReply renewal;
  renewal.body = R"({"id_token":"eyJsecret-renewed","refresh_token":)"
                 R"("secret-refresh-renewed","expires_in":"3600"})";
  service().SetReply(FakeAuthService::kSecureToken, renewal);
  Future<std::string> token = auth()->current_user().GetToken(true);
  ASSERT_TRUE(WaitForFuture(token));
  ASSERT_EQ(token.error(), kAuthErrorNone);
  session_.StoredText();  // Saved.
  session_.DeleteAuth();
  session_.CreateAuth();  // Loaded.
  ASSERT_TRUE(auth()->current_user().is_valid());

  ASSERT_FALSE(log.messages().empty());
  for (const std::string& line : log.messages()) {
    for (const std::string& secret :
         {password, id_token, std::string("refresh-") + id_token,
          std::string("eyJsecret-renewed"),
          std::string("secret-refresh-renewed")}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace auth
}  // namespace firebase
