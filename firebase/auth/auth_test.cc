/*
 * Exercises the Auth object against apps made for each test. It covers one Auth per app, the
 * unbound and signed-out user views, and when state and ID token listeners are called or removed.
 * It also covers the token refresher's reference count, the app's function registry entries,
 * deletion order, emulator address checks and the language code. The fixture owns the apps and
 * most Auth objects and deletes the Auth objects first; tests that call GetAuth directly delete
 * their own.
 */
#include "firebase/auth/auth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "firebase/app/app.h"
#include "firebase/auth/auth_data.h"
#include "testing/log_capture.h"
#include "testing/memory_user_store.h"
#include "testing/test_apps.h"

namespace firebase {
namespace auth {
namespace {

// Counts notifications; on_call lets a test act from inside one, as
// NotificationSeesLiveListenersOnly does by removing listeners mid-notification.
class CountingStateListener : public AuthStateListener {
 public:
  void OnAuthStateChanged(Auth* auth) override {
    ++calls;
    if (on_call) on_call(auth);
  }
  std::atomic<int> calls{0};
  std::function<void(Auth*)> on_call;
};

// The count is atomic because a test polls it while the ID token notification may still be on its
// way.
class CountingTokenListener : public IdTokenListener {
 public:
  void OnIdTokenChanged(Auth*) override { ++calls; }
  std::atomic<int> calls{0};
};

// Reads the token refresher's reference count under its own mutex. The tests expect 1 while a
// token listener or a registry start is in place, and 0 after.
int RefCount(Auth* auth) {
  TokenRefresher& refresher = auth->auth_data()->auth_impl->token_refresher;
  MutexLock lock(refresher.mutex);
  return refresher.ref_count;
}

class AuthTest : public ::testing::Test {
 protected:
  App* NewApp(const std::string& name) {
    apps_.emplace_back(App::Create(firebase::test::RequiredAppOptions(), name));
    return apps_.back().get();
  }
  // Auth objects are deleted before their apps, in reverse order.
  Auth* NewAuth(const std::string& name) {
    auths_.emplace_back(Auth::GetAuth(NewApp(name)));
    return auths_.back().get();
  }
  // Pops from the back so later Auth objects go first, and all of them go before apps_ is
  // destroyed with the fixture.
  void TearDown() override {
    while (!auths_.empty()) auths_.pop_back();
  }

  // Outlives the Auth objects below: their users are kept in memory.
  firebase::test::MemoryUserStore store_;
  // Declared before auths_, so even plain member destruction deletes the Auth objects before their
  // apps.
  std::vector<std::unique_ptr<App>> apps_;
  std::vector<std::unique_ptr<Auth>> auths_;
};

TEST_F(AuthTest, OneAuthPerApp) {
  App* app = NewApp("one_per_app");
  InitResult result = kInitResultFailedMissingDependency;
  Auth* auth = Auth::GetAuth(app, &result);
  EXPECT_EQ(result, kInitResultSuccess);
  EXPECT_EQ(Auth::GetAuth(app), auth);
  EXPECT_EQ(&auth->app(), app);
  // rfind with position 0 can only match at the start, so the ID must begin with Auth.
  EXPECT_EQ(auth->auth_data()->future_api_id.rfind("Auth", 0), 0u);
  // 27 for sign-ins, user operations and tokens, 7 for the e-mail actions
  // and the revocation.
  EXPECT_EQ(auth->auth_data()->future_impl.last_result_count(), 34u);
  // This Auth never entered auths_, so the test deletes it itself.
  delete auth;

  firebase::test::LogCapture log;
  EXPECT_EQ(Auth::GetAuth(nullptr), nullptr);
  // A null app yields no Auth and an assert-level log naming app.
  EXPECT_TRUE(log.Contains(kLogLevelAssert, "app"));
}

TEST_F(AuthTest, CurrentUserOfNobodyAndImmediateCalls) {
  Auth* auth = NewAuth("current_user");
  User user = auth->current_user();
  EXPECT_FALSE(user.is_valid());
  // A user view bound to an Auth counts as anonymous even with nobody signed in; a
  // default-constructed User does not.
  EXPECT_TRUE(user.is_anonymous());  // Bound, nobody signed in.
  EXPECT_FALSE(User().is_anonymous());
  EXPECT_EQ(user.uid(), "");
  EXPECT_EQ(user.metadata().creation_timestamp, 0u);
  EXPECT_TRUE(user.provider_data().empty());

  // Loaded: a new listener is called at once, once, however often added.
  size_t listeners = auth->auth_data()->auth_state_listeners.size();
  CountingStateListener state;
  auth->AddAuthStateListener(&state);
  auth->AddAuthStateListener(&state);
  // One call for two adds, and the list grows by one: the duplicate add is ignored.
  EXPECT_EQ(state.calls, 1);
  EXPECT_EQ(auth->auth_data()->auth_state_listeners.size(), listeners + 1);
  // Signing out nobody tells nobody.
  auth->SignOut();
  EXPECT_EQ(state.calls, 1);
}

TEST_F(AuthTest, ListenerAddedWhileLoadingHearsTheLoadOnce) {
  for (int i = 0; i < 20; ++i) {
    // Twenty fresh apps, each with listeners added straight after GetAuth, so the adds can meet
    // the load while it is still in progress.
    App* app = NewApp("loading_" + std::to_string(i));
    Auth* auth = Auth::GetAuth(app);
    CountingStateListener state;
    CountingTokenListener token;
    auth->AddAuthStateListener(&state);
    auth->AddIdTokenListener(&token);
    auth->current_user();  // Waits for the state notification.
    EXPECT_EQ(state.calls, 1);
    // The ID token list is told right after the state list.
    for (int wait = 0; wait < 2000 && token.calls == 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(token.calls, 1);
    delete auth;
  }
}

TEST_F(AuthTest, NotificationSeesLiveListenersOnly) {
  Auth* auth = NewAuth("live_listeners");
  auth->current_user();
  CountingStateListener first, second, third;
  auth->AddAuthStateListener(&first);
  auth->AddAuthStateListener(&second);
  auth->AddAuthStateListener(&third);
  // first removes itself and third while being notified. second, still listed, is called; third,
  // removed before its turn, is not.
  first.on_call = [&](Auth* a) {
    a->RemoveAuthStateListener(&first);
    a->RemoveAuthStateListener(&third);
  };
  // Reset because adding to a loaded Auth already called each listener once.
  second.calls = first.calls = third.calls = 0;
  NotifyAuthStateListeners(auth->auth_data());
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(third.calls, 0);
  NotifyAuthStateListeners(auth->auth_data());
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 2);
}

TEST_F(AuthTest, DestroyedListenerLeavesEveryAuth) {
  Auth* a = NewAuth("destroyed_a");
  Auth* b = NewAuth("destroyed_b");
  size_t a_count = a->auth_data()->auth_state_listeners.size();
  size_t b_tokens = b->auth_data()->id_token_listeners.size();
  {
    CountingStateListener state;
    CountingTokenListener token;
    a->AddAuthStateListener(&state);
    b->AddAuthStateListener(&state);
    a->AddIdTokenListener(&token);
    b->AddIdTokenListener(&token);
    EXPECT_EQ(RefCount(a), 1);
    EXPECT_EQ(RefCount(b), 1);
  }
  // Leaving the scope destroyed both listeners, which took them off both Auths and brought each
  // refresher count back to 0.
  EXPECT_EQ(a->auth_data()->auth_state_listeners.size(), a_count);
  EXPECT_EQ(b->auth_data()->id_token_listeners.size(), b_tokens);
  EXPECT_EQ(RefCount(a), 0);
  EXPECT_EQ(RefCount(b), 0);
}

TEST_F(AuthTest, EveryRemovalOfATokenListenerLowersRefCount) {
  Auth* auth = NewAuth("ref_count");
  CountingTokenListener token;
  auth->AddIdTokenListener(&token);
  auth->AddIdTokenListener(&token);
  EXPECT_EQ(RefCount(auth), 1);
  auth->RemoveIdTokenListener(&token);
  auth->RemoveIdTokenListener(&token);
  EXPECT_EQ(RefCount(auth), 0);
  // Through the function registry.
  App& app = auth->app();
  // The registry's start and stop functions move the same count that a token listener does.
  EXPECT_TRUE(app.function_registry().CallFunction(kAuthFnStartTokenRefresh,
                                                   &app, nullptr, nullptr));
  EXPECT_EQ(RefCount(auth), 1);
  EXPECT_TRUE(app.function_registry().CallFunction(kAuthFnStopTokenRefresh,
                                                   &app, nullptr, nullptr));
  EXPECT_EQ(RefCount(auth), 0);
}

TEST_F(AuthTest, RegistryFunctions) {
  Auth* auth = NewAuth("registry");
  App& app = auth->app();
  FunctionRegistry& registry = app.function_registry();
  std::string uid = "stale";
  // With nobody signed in, the uid call fails and clears its output; the token call succeeds with
  // an empty token.
  EXPECT_FALSE(
      registry.CallFunction(kAuthFnGetCurrentUserUid, &app, nullptr, &uid));
  EXPECT_EQ(uid, "");
  std::string token = "stale";
  EXPECT_TRUE(
      registry.CallFunction(kAuthFnGetCurrentToken, &app, nullptr, &token));
  EXPECT_EQ(token, "");

  int calls = 0;
  // A plain function pointer and context pair; the lambda converts to a function pointer because
  // it captures nothing.
  AuthStateCallback callback{
      [](void* context) { ++*static_cast<int*>(context); }, &calls};
  EXPECT_TRUE(registry.CallFunction(kAuthFnAddAuthStateCallback, &app,
                                    &callback, nullptr));
  NotifyAuthStateListeners(auth->auth_data());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(registry.CallFunction(kAuthFnRemoveAuthStateCallback, &app,
                                    &callback, nullptr));
  NotifyAuthStateListeners(auth->auth_data());
  EXPECT_EQ(calls, 1);

  // Unregistered with the Auth.
  auths_.clear();
  EXPECT_FALSE(
      registry.CallFunction(kAuthFnGetCurrentToken, &app, nullptr, &token));
}

TEST_F(AuthTest, DeletingTheAppFirstDeletesTheAuth) {
  App* app = App::Create(firebase::test::RequiredAppOptions(), "app_first");
  Auth* auth = Auth::GetAuth(app);
  CountingStateListener listener;
  auth->AddAuthStateListener(&listener);
  firebase::test::LogCapture log;
  delete app;
  bool warned = false;
  for (const std::string& line : log.messages(kLogLevelWarning)) {
    warned = warned ||
             line.find("should be deleted before the App") != std::string::npos;
  }
  // Deleting the app while its Auth is alive logs a warning naming the required order.
  EXPECT_TRUE(warned);
  // The listener no longer refers to the deleted Auth (ASan would see it).
}

TEST_F(AuthTest, UseEmulatorAcceptsOnlyPlainAuthorities) {
  Auth* auth = NewAuth("use_emulator");
  auto address = [auth] {
    MutexLock lock(auth->auth_data()->auth_impl->settings_mutex);
    return auth->auth_data()->auth_impl->emulator_address;
  };
  // Accepted forms are an IPv4 literal, a bracketed IPv6 literal and a host name, with ports up to
  // 65535, each stored as host:port.
  auth->UseEmulator("10.0.0.5", 9099);
  EXPECT_EQ(address(), "10.0.0.5:9099");
  auth->UseEmulator("[::1]", 8080);
  EXPECT_EQ(address(), "[::1]:8080");
  auth->UseEmulator("emulator-host.local", 65535);
  EXPECT_EQ(address(), "emulator-host.local:65535");
  firebase::test::LogCapture log;
  struct Case {
    const char* host;
    uint32_t port;
  } refused[] = {{"", 9099},          {"h", 0},
                 {"h", 65536},        {"evil.com/x?", 80},
                 {"user@host", 80},   {"host#frag", 80},
                 {"a b", 80},         {"back\\slash", 80},
                 {"line\nbreak", 80}, {"[::1", 80},
                 {"[zz::1]", 80},     {"host:1", 80}};
  // Each refused authority leaves the last accepted address in place.
  for (const Case& c : refused) {
    auth->UseEmulator(c.host, c.port);
    EXPECT_EQ(address(), "emulator-host.local:65535") << c.host;
  }
  EXPECT_EQ(log.messages(kLogLevelError).size(), std::size(refused));
}

TEST_F(AuthTest, LanguageCode) {
  Auth* auth = NewAuth("language");
  EXPECT_EQ(auth->language_code(), "");
  auth->set_language_code("fr");
  EXPECT_EQ(auth->language_code(), "fr");
  // A null code clears the language code just as ClearLanguageCode does.
  auth->set_language_code(nullptr);
  EXPECT_EQ(auth->language_code(), "");
  auth->set_language_code("de");
  auth->ClearLanguageCode();
  EXPECT_EQ(auth->language_code(), "");
}

}  // namespace
}  // namespace auth
}  // namespace firebase
