// Walks through the authentication engine against a local auth emulator:
// signs up a new user with e-mail and password, signs out, signs in again,
// tries a wrong password, manages the account (profile, reload, a forced
// token refresh), restarts the Auth to show the user restored from the
// operating system's credential store, signs in anonymously, links and
// unlinks a password and deletes the account, printing each step and every
// listener notification. Tokens and passwords are never printed.
//
//   auth_demo 127.0.0.1:9099
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/emulator_address.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"

namespace {

using firebase::Future;
using firebase::auth::Auth;
using firebase::auth::AuthResult;
using firebase::auth::User;

std::string ThreadName() {
  // The static local is set on the first call, so whichever thread calls first is named the main
  // thread. This is why main() calls this function before any work starts.
  static const std::thread::id main_thread = std::this_thread::get_id();
  return std::this_thread::get_id() == main_thread ? "main thread"
                                                   : "worker thread";
}

std::string Describe(const User& user) {
  // An invalid user reads as nobody signed in. Anonymous users are shown without an e-mail
  // address.
  if (!user.is_valid()) return "nobody signed in";
  std::string text = "uid " + user.uid();
  text += user.is_anonymous() ? ", anonymous" : ", e-mail " + user.email();
  return text;
}

// Prints every notification; reads the user through the Auth's own view.
class PrintingListener : public firebase::auth::AuthStateListener,
                         public firebase::auth::IdTokenListener {
 public:
  void OnAuthStateChanged(Auth* auth) override {
    std::printf("    [state listener, %s] %s\n", ThreadName().c_str(),
                Describe(User(auth->auth_data())).c_str());
  }
  void OnIdTokenChanged(Auth* auth) override {
    std::printf("    [ID token listener, %s] token changed (%s)\n",
                ThreadName().c_str(),
                Describe(User(auth->auth_data())).c_str());
  }
};

// Waits for the future and prints its outcome; true on success.
template <typename T>
bool Report(const char* step, const Future<T>& future) {
  firebase::Semaphore done;
  // The completion callback posts the semaphore, so Report blocks until the future has finished,
  // whichever thread finishes it.
  future.OnCompletion([&done](const Future<T>&) { done.Post(); });
  done.Wait();
  // Error 0 means success. Any other error is printed with its code and message.
  if (future.error() == 0) {
    std::printf("  %s: done\n", step);
    return true;
  }
  std::printf("  %s: failed with AuthError %d: %s\n", step, future.error(),
              future.error_message());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is expected. Exit code 2 means a usage error.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s host:port (of a local auth emulator)\n",
                 argv[0]);
    return 2;
  }
  const std::string address = argv[1];
  const size_t colon = address.rfind(':');
  uint32_t port = colon == std::string::npos
                      ? 0
                      : firebase::auth::ParsePort(address.substr(colon + 1));
  if (port == 0) {
    std::fprintf(stderr, "auth_demo: \"%s\" is not host:port\n",
                 address.c_str());
    return 2;
  }
  ThreadName();  // The main thread is the one that asks first.
  // Only warnings and worse are logged, so the engine's info lines do not mix with the demo's
  // output.
  firebase::SetLogLevel(firebase::kLogLevelWarning);

  firebase::AppOptions options;
  options.set_api_key("demo-api-key");
  options.set_app_id("1:000000000000:web:0000000000000000000000");
  options.set_project_id("demo-marrowstanza");
  std::unique_ptr<firebase::App> app(
      firebase::App::Create(options, "auth_demo"));
  // If App::Create gives null, the demo ends with exit code 1.
  if (!app) return 1;
  std::unique_ptr<Auth> auth(Auth::GetAuth(app.get()));
  auth->UseEmulator(address.substr(0, colon), port);
  std::printf("== Authentication against the emulator at %s\n",
              address.c_str());

  PrintingListener listener;
  std::printf("Adding the listeners (each is told the current state):\n");
  auth->AddAuthStateListener(&listener);
  auth->AddIdTokenListener(&listener);
  std::printf("  current user: %s\n", Describe(auth->current_user()).c_str());

  // The clock tick count makes the address unique for each run, so a second run against the same
  // emulator does not sign up an e-mail address that already exists.
  const std::string email =
      "demo." +
      std::to_string(
          std::chrono::system_clock::now().time_since_epoch().count()) +
      "@example.com";
  const char* password = "correct horse battery";
  // Results are combined with &=, so a failed step does not stop the later steps, but it turns the
  // exit status into 1.
  bool ok = true;

  std::printf("\n1. Sign up %s with a password\n", email.c_str());
  ok &= Report("sign-up",
               auth->CreateUserWithEmailAndPassword(email.c_str(), password));
  std::printf("  current user: %s\n", Describe(auth->current_user()).c_str());

  std::printf("\n2. Sign out\n");
  auth->SignOut();
  std::printf("  current user: %s\n", Describe(auth->current_user()).c_str());

  std::printf("\n3. Sign in again with the same password\n");
  ok &= Report("sign-in",
               auth->SignInWithEmailAndPassword(email.c_str(), password));
  std::printf("  current user: %s\n", Describe(auth->current_user()).c_str());

  std::printf("\n4. Sign in with a wrong password (expected to fail)\n");
  bool wrong = Report(
      "sign-in with a wrong password",
      auth->SignInWithEmailAndPassword(email.c_str(), "not the password"));
  // This step counts as correct only when the sign-in fails.
  ok &= !wrong;
  std::printf("  current user: %s\n", Describe(auth->current_user()).c_str());

  std::printf("\n5. Account: set a display name, reload, force a new token\n");
  {
    // All three calls act on this one User copy, and the display name is read from it after
    // Reload.
    User user = auth->current_user();
    firebase::auth::UserProfile profile;
    profile.display_name = "Ada Lovelace";
    ok &= Report("update profile", user.UpdateUserProfile(profile));
    ok &= Report("reload", user.Reload());
    std::printf("  display name from the service: %s\n",
                user.display_name().c_str());
    // Passing true asks for a new token even when the current one is still valid.
    ok &= Report("forced token refresh", user.GetToken(true));
  }

  std::printf("\n6. Restart: delete the Auth and make a new one\n");
  // The listeners are removed from the old Auth before it is destroyed, and added to the new one,
  // so notifications go on after the restart.
  auth->RemoveAuthStateListener(&listener);
  auth->RemoveIdTokenListener(&listener);
  auth.reset();
  auth.reset(Auth::GetAuth(app.get()));
  auth->UseEmulator(address.substr(0, colon), port);
  auth->AddAuthStateListener(&listener);
  auth->AddIdTokenListener(&listener);
  std::printf("  current user after loading: %s\n",
              Describe(auth->current_user()).c_str());
  // This passes only if the new Auth restored the e-mail user from the credential store.
  ok &= auth->current_user().email() == email;

  std::printf("\n7. Sign in anonymously (replaces the e-mail user)\n");
  ok &= Report("anonymous sign-in", auth->SignInAnonymously());
  std::printf("  current user: %s\n", Describe(auth->current_user()).c_str());

  std::printf("\n8. Link a password to the anonymous user, then unlink it\n");
  // The linked address is built from the run's unique address, so it is unique too.
  const std::string linked_email = "linked." + email;
  {
    User user = auth->current_user();
    ok &= Report("link", user.LinkWithCredential(
                             firebase::auth::EmailAuthProvider::GetCredential(
                                 linked_email.c_str(), password)));
    std::printf("  current user: %s\n", Describe(user).c_str());
    ok &= Report("unlink", user.Unlink("password"));
    std::printf("  providers left: %zu\n", user.provider_data().size());
  }

  std::printf("\n9. Delete the account\n");
  ok &= Report("delete", auth->current_user().Delete());
  std::printf("  current user: %s\n", Describe(auth->current_user()).c_str());

  // The listeners are removed before the Auth is destroyed, because the listener is a local that
  // the Auth points to.
  auth->RemoveAuthStateListener(&listener);
  auth->RemoveIdTokenListener(&listener);
  auth.reset();
  std::printf("\n%s\n", ok ? "All steps behaved as expected."
                           : "Some step did not behave as expected.");
  return ok ? 0 : 1;
}
