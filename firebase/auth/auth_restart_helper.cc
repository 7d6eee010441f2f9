// One run of a program that uses the authentication engine, for the
// restart test: each run is its own process, with the same app and the
// operating system's credential store, against a local auth emulator.
//
//   auth_restart_helper sign-up <host:port> <app name> <email> <password>
//   auth_restart_helper check <host:port> <app name> [sign-out]
//
// "sign-up" creates the account, signs it in and ends. "check" reports
// what the first state notification found ("first-notification uid=..."),
// whether the token then in hand is one the service takes ("token
// valid"), and with "sign-out" signs the user out before it ends. Secrets
// are never printed. Exit status 0 when every step worked.
#include <cstdio>
#include <memory>
#include <string>

#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/emulator_address.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "firebase/futures/future_wait.h"

namespace {

using firebase::Future;
using firebase::auth::Auth;

template <typename T>
bool Wait(const Future<T>& future) {
  if (future.status() == firebase::kFutureStatusInvalid) return false;
  if (!firebase::WaitForCompletion(future, 30000)) return false;
  if (future.error() != 0) {
    std::printf("error %d: %s\n", future.error(), future.error_message());
    return false;
  }
  return true;
}

// Remembers what the first state notification saw.
class FirstNotification : public firebase::auth::AuthStateListener {
 public:
  void OnAuthStateChanged(Auth* auth) override {
    if (seen_) return;
    seen_ = true;
    firebase::auth::AuthData* data = auth->auth_data();
    firebase::MutexLock lock(data->future_impl.mutex());
    if (data->user_data != nullptr) uid_ = data->user_data->uid;
    done_.Post();
  }
  // Waits for it; the uid it saw, empty for nobody.
  std::string Uid() {
    done_.Wait();
    done_.Post();
    return uid_;
  }

 private:
  bool seen_ = false;
  std::string uid_;
  firebase::Semaphore done_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string step = argc > 1 ? argv[1] : "";
  const bool sign_up = step == "sign-up" && argc == 6;
  const bool check = step == "check" && (argc == 4 || argc == 5);
  if (!sign_up && !check) {
    std::fprintf(stderr,
                 "usage: %s sign-up host:port app email password\n"
                 "       %s check host:port app [sign-out]\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::string address = argv[2];
  const size_t colon = address.rfind(':');
  const uint32_t port =
      colon == std::string::npos
          ? 0
          : firebase::auth::ParsePort(address.substr(colon + 1));
  if (port == 0) return 2;
  firebase::SetLogLevel(firebase::kLogLevelWarning);

  firebase::AppOptions options;
  options.set_api_key("fake-api-key");
  options.set_app_id("1:000000000000:web:0000000000000000000000");
  options.set_project_id("demo-marrowstanza");
  options.set_package_name("org.marrowstanza.restart");
  std::unique_ptr<firebase::App> app(firebase::App::Create(options, argv[3]));
  if (!app) return 1;
  std::unique_ptr<Auth> auth(Auth::GetAuth(app.get()));
  // The load sends a request only to renew a token about to expire; the
  // token stored by "sign-up" moments ago is fresh.
  auth->UseEmulator(address.substr(0, colon), port);
  FirstNotification first;
  auth->AddAuthStateListener(&first);
  const std::string uid = first.Uid();
  auth->RemoveAuthStateListener(&first);

  bool ok = true;
  if (sign_up) {
    ok = Wait(auth->CreateUserWithEmailAndPassword(argv[4], argv[5]));
    std::printf("signed-up uid=%s\n", auth->current_user().uid().c_str());
  } else {
    std::printf("first-notification uid=%s\n", uid.c_str());
    if (!uid.empty()) {
      // The token in hand after the load; Reload sends it as it is when
      // it is still fresh.
      firebase::auth::User user = auth->current_user();
      ok = Wait(user.GetToken(false)) && Wait(user.Reload());
      std::printf("token %s\n", ok ? "valid" : "refused");
    }
    if (argc == 5 && std::string(argv[4]) == "sign-out") {
      auth->SignOut();
      std::printf("signed out\n");
    }
  }
  // Deleting the Auth lets the last save or delete reach the store.
  auth.reset();
  app.reset();
  return ok ? 0 : 1;
}
