// Creation and deletion of Auth objects, their settings and the functions
// they offer through the app's function registry.
#include "firebase/auth/auth.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/auth/auth_data.h"
#include "firebase/auth/emulator_address.h"
#include "firebase/auth/token_refresh.h"
#include "firebase/auth/user_persistence.h"
#include "firebase/base/log.h"
#include "firebase/base/no_destructor.h"
#include "firebase/base/semaphore.h"
#include "firebase/futures/cleanup_registry.h"
#include "firebase/futures/future_impl_registry.h"
#include "firebase/futures/future_wait.h"
#include "firebase/heartbeat/heartbeat_controller.h"
#include "firebase/rest/transport_curl.h"

namespace firebase {
namespace auth {

const char kAuthCredentialsFutureOwner[] = "Auth-Credentials";

namespace {

// How long deletion waits for pending operations once their transfers
// are cancelled: for completion callbacks and listeners still running.
constexpr int64_t kPendingOperationsWaitMs = 5000;

// Every Auth of the process by app.
struct AuthMap {
  // Serialises GetAuth and deletion; held while an Auth is being built or
  // taken apart.
  Mutex lifecycle_mutex ACQUIRED_BEFORE(map_mutex);
  // For lookups from any thread (requests on the worker, registry
  // functions) that must not wait for a deletion.
  Mutex map_mutex;
  std::map<App*, Auth*> auths GUARDED_BY(map_mutex);
  // The registry calls in progress by Auth, and the Auths being deleted,
  // each with the semaphore its deletion waits on until their calls have
  // ended.
  std::map<Auth*, int> registry_calls GUARDED_BY(map_mutex);
  std::map<Auth*, Semaphore*> deleting GUARDED_BY(map_mutex);
};

AuthMap& Auths() {
  static NoDestructor<AuthMap> auths;
  return *auths;
}

Auth* FindAuth(App* app) {
  MutexLock lock(Auths().map_mutex);
  auto it = Auths().auths.find(app);
  return it != Auths().auths.end() ? it->second : nullptr;
}

// A registry function's hold on the Auth of an app: the Auth's deletion
// waits for it to be released. None is given once deletion has begun.
class RegistryCall {
 public:
  explicit RegistryCall(App* app) {
    MutexLock lock(Auths().map_mutex);
    auto it = Auths().auths.find(app);
    if (it == Auths().auths.end() || Auths().deleting.count(it->second) > 0) {
      return;
    }
    auth_ = it->second;
    ++Auths().registry_calls[auth_];
  }
  ~RegistryCall() {
    if (auth_ == nullptr) return;
    MutexLock lock(Auths().map_mutex);
    auto calls = Auths().registry_calls.find(auth_);
    if (--calls->second > 0) return;
    Auths().registry_calls.erase(calls);
    auto waiter = Auths().deleting.find(auth_);
    if (waiter != Auths().deleting.end()) waiter->second->Post();
  }
  RegistryCall(const RegistryCall&) = delete;
  RegistryCall& operator=(const RegistryCall&) = delete;

  Auth* auth() const { return auth_; }

 private:
  Auth* auth_ = nullptr;
};

// Refuses new registry calls on `auth` and waits for those in progress.
void EndRegistryCalls(Auth* auth) {
  Semaphore calls_ended;
  bool calls_in_progress;
  {
    MutexLock lock(Auths().map_mutex);
    Auths().deleting[auth] = &calls_ended;
    calls_in_progress = Auths().registry_calls.count(auth) > 0;
  }
  if (calls_in_progress) calls_ended.Wait();
}

uint32_t Low32(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

void CleanupAuth(void* object) {
  Auth* auth = static_cast<Auth*>(object);
  AuthData* auth_data = auth->auth_data();
  App* app = auth_data != nullptr ? auth_data->app : nullptr;
  LogWarning(
      "Auth object 0x%08x should be deleted before the App 0x%08x it depends "
      "upon.",
      static_cast<unsigned>(Low32(auth)), static_cast<unsigned>(Low32(app)));
  delete auth;
}

// Registry functions. Each holds the app's Auth for the call first.

bool GetCurrentToken(App* app, void* /*args*/, void* out) {
  RegistryCall call(app);
  Auth* auth = call.auth();
  if (auth == nullptr) return false;
  auth->current_user();
  AuthData* auth_data = auth->auth_data();
  IdTokenRefreshListener& listener =
      auth_data->auth_impl->token_refresher.listener;
  MutexLock listener_lock(listener.mutex());
  if (out != nullptr) *static_cast<std::string*>(out) = listener.token();
  return true;
}

bool StartTokenRefresh(App* app, void* /*args*/, void* /*out*/) {
  RegistryCall call(app);
  Auth* auth = call.auth();
  if (auth == nullptr) return false;
  TokenRefresher& refresher = auth->auth_data()->auth_impl->token_refresher;
  {
    MutexLock lock(refresher.mutex);
    ++refresher.ref_count;
  }
  refresher.wake.Post();
  return true;
}

bool StopTokenRefresh(App* app, void* /*args*/, void* /*out*/) {
  RegistryCall call(app);
  Auth* auth = call.auth();
  if (auth == nullptr) return false;
  TokenRefresher& refresher = auth->auth_data()->auth_impl->token_refresher;
  MutexLock lock(refresher.mutex);
  --refresher.ref_count;
  return true;
}

bool GetTokenAsync(App* app, void* args, void* out) {
  RegistryCall call(app);
  Auth* auth = call.auth();
  if (auth == nullptr) return false;
  bool force_refresh = args != nullptr && *static_cast<bool*>(args);
  Future<std::string> future = StartGetToken(auth->auth_data(), force_refresh,
                                             kUserFn_GetTokenFromRegistry);
  if (future.status() == kFutureStatusInvalid) return false;  // Nobody.
  if (out != nullptr) *static_cast<Future<std::string>*>(out) = future;
  return true;
}

bool GetCurrentUserUid(App* app, void* /*args*/, void* out) {
  std::string* uid = static_cast<std::string*>(out);
  if (uid != nullptr) uid->clear();
  RegistryCall call(app);
  Auth* auth = call.auth();
  if (auth == nullptr) return false;
  User user = auth->current_user();
  if (!user.is_valid()) return false;
  if (uid != nullptr) *uid = user.uid();
  return true;
}

bool AddAuthStateCallback(App* app, void* args, void* /*out*/) {
  RegistryCall call(app);
  Auth* auth = call.auth();
  if (auth == nullptr || args == nullptr) return false;
  auth->auth_data()->auth_impl->function_registry_listener->Add(
      *static_cast<AuthStateCallback*>(args));
  return true;
}

bool RemoveAuthStateCallback(App* app, void* args, void* /*out*/) {
  RegistryCall call(app);
  Auth* auth = call.auth();
  if (auth == nullptr || args == nullptr) return false;
  auth->auth_data()->auth_impl->function_registry_listener->Remove(
      *static_cast<AuthStateCallback*>(args));
  return true;
}

struct RegistryEntry {
  AuthRegistryFunction id;
  FunctionRegistry::Function function;
};

constexpr RegistryEntry kRegistryFunctions[] = {
    {kAuthFnGetCurrentToken, &GetCurrentToken},
    {kAuthFnGetCurrentUserUid, &GetCurrentUserUid},
    {kAuthFnStartTokenRefresh, &StartTokenRefresh},
    {kAuthFnStopTokenRefresh, &StopTokenRefresh},
    {kAuthFnGetTokenAsync, &GetTokenAsync},
    {kAuthFnAddAuthStateCallback, &AddAuthStateCallback},
    {kAuthFnRemoveAuthStateCallback, &RemoveAuthStateCallback},
};

std::string FutureApiId(const Auth* auth) {
  char text[32];
  std::snprintf(text, sizeof(text), "Auth%" PRIxPTR,
                reinterpret_cast<uintptr_t>(auth));
  return text;
}

}  // namespace

AuthData::AuthData(App* app, Auth* auth, std::unique_ptr<AuthImpl> impl)
    : app(app),
      auth(auth),
      future_impl(kNumAuthFunctions),
      current_user(this),
      auth_impl(std::move(impl)) {}

AuthData::~AuthData() = default;

Auth* Auth::GetAuth(App* app, InitResult* init_result_out) {
  if (!FIREBASE_ASSERT(app)) return nullptr;
  if (init_result_out != nullptr) *init_result_out = kInitResultSuccess;
  Auth* auth;
  {
    MutexLock lock(Auths().lifecycle_mutex);
    if (Auth* existing = FindAuth(app)) {
      if (auto controller = app->GetHeartbeatController()) {
        controller->LogHeartbeat();
      }
      return existing;
    }
    auth = new Auth(app);
    LogDebug("Creating Auth %p for App %p", static_cast<void*>(auth),
             static_cast<void*>(app));
    MutexLock map_lock(Auths().map_mutex);
    Auths().auths[app] = auth;
  }
  // Outside the lifecycle lock: the app's cleanup runs under the cleanup
  // registry's lock and then takes the lifecycle lock to delete the Auth.
  if (CleanupRegistry* cleanup = CleanupRegistry::FindByOwner(app)) {
    cleanup->RegisterObject(auth, &CleanupAuth);
  }
  return auth;
}

Auth::Auth(App* app) : auth_data_(nullptr) {
  auto impl = std::make_unique<AuthImpl>(app->options().api_key(), app->name());
  auth_data_ = new AuthData(app, this, std::move(impl));
  AuthData* data = auth_data_;
  AuthImpl* impl_ptr = data->auth_impl.get();

  // The first job, so that any code later running on the worker finds it.
  impl_ptr->scheduler.Schedule(
      [impl_ptr] { impl_ptr->worker_thread = std::this_thread::get_id(); });
  rest::InitTransportCurl();
  for (const RegistryEntry& entry : kRegistryFunctions) {
    // An id that is already taken keeps its function.
    app->function_registry().RegisterFunction(entry.id, entry.function);
  }
  StartLoadingPersistedUser(data);
  StartTokenRefresher(this);

  impl_ptr->function_registry_listener =
      std::make_unique<FunctionRegistryAuthStateListener>();
  AddAuthStateListener(impl_ptr->function_registry_listener.get());

  data->future_api_id = FutureApiId(this);
}

Auth::~Auth() {
  // Before the lifecycle lock, for the order of the two locks (see
  // GetAuth). When the app's cleanup deletes this Auth, this is a no-op
  // under the lock the cleanup already holds.
  if (auth_data_ != nullptr) {
    if (CleanupRegistry* cleanup =
            CleanupRegistry::FindByOwner(auth_data_->app)) {
      cleanup->UnregisterObject(this);
    }
  }
  MutexLock lock(Auths().lifecycle_mutex);
  DeleteInternal();
}

void Auth::EndBrowserSteps() {
  // No Auth goes away meanwhile.
  MutexLock lock(Auths().lifecycle_mutex);
  std::vector<Auth*> auths;
  {
    MutexLock map_lock(Auths().map_mutex);
    for (const auto& entry : Auths().auths) auths.push_back(entry.second);
  }
  for (Auth* auth : auths) {
    if (auth->auth_data_ != nullptr) {
      AuthImpl* impl = auth->auth_data_->auth_impl.get();
      impl->provider_flows.EndAll("the application is closing.");
      impl->phone_verifications.EndAll("the application is closing.");
    }
  }
}

void Auth::DeleteInternal() {
  AuthData* data = auth_data_;
  if (data == nullptr) return;
  // First, while the stored user may still load: a registry call may be
  // waiting for it in current_user().
  EndRegistryCalls(this);
  {
    MutexLock lock(data->destructing_mutex);
    data->destructing = true;
  }
  // What still waits for the stored user never runs.
  data->auth_impl->after_load.Close();
  // Nothing this Auth sent is waited for any more: transfers in flight
  // end as cancelled, and jobs still queued fail theirs at once.
  data->auth_impl->transfers->Cancel();
  // Browser sign-ins and phone verifications end as cancelled; their
  // threads are gone after this.
  data->auth_impl->provider_flows.EndAll("the Auth was deleted.");
  data->auth_impl->phone_verifications.EndAll("the Auth was deleted.");
  // The refresher next, while the worker runs: a renewal it has started
  // is a job that only a running worker completes, and it is then waited
  // for below like every pending operation.
  StopTokenRefresher(this);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kPendingOperationsWaitMs);
  // The last result of each operation, until its completion callbacks
  // have returned too: the worker runs jobs in order, so an earlier future
  // of the same operation is complete by then.
  for (int operation = 0; operation < kNumAuthFunctions; ++operation) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!WaitForCompletion(data->future_impl.LastResult(operation),
                           std::max<int64_t>(left.count(), 0))) {
      LogWarning("Auth: deleted while operations were still running.");
      break;
    }
  }
  bool last_auth;
  {
    MutexLock map_lock(Auths().map_mutex);
    Auths().auths.erase(data->app);
    Auths().deleting.erase(this);
    last_auth = Auths().auths.empty();
  }
  LogDebug("Deleting Auth %p for App %p", static_cast<void*>(this),
           static_cast<void*>(data->app));

  {
    MutexLock lock(data->listeners_mutex);
    while (!data->auth_state_listeners.empty()) {
      RemoveAuthStateListener(data->auth_state_listeners.back());
    }
    while (!data->id_token_listeners.empty()) {
      RemoveIdTokenListener(data->id_token_listeners.back());
    }
  }
  if (last_auth) {
    FutureImplRegistry::DeleteFutureImpl(kAuthCredentialsFutureOwner);
  }

  AuthImpl* impl = data->auth_impl.get();
  impl->scheduler.CancelAllAndShutdownWorkerThread();
  for (const RegistryEntry& entry : kRegistryFunctions) {
    data->app->function_registry().UnregisterFunction(entry.id);
  }
  RemoveAuthStateListener(impl->function_registry_listener.get());
  impl->function_registry_listener.reset();
  RemoveAuthStateListener(impl->user_data_persist.get());
  // The last save or delete asked for reaches the store; the store itself
  // would drop it unstarted when its manager goes.
  impl->user_data_persist->Flush();
  {
    MutexLock lock(data->future_impl.mutex());
    data->user_data.reset();
    data->user_infos.clear();
  }
  data->auth_impl.reset();
  rest::CleanupTransportCurl();

  auth_data_ = nullptr;
  delete data;
}

App& Auth::app() { return *auth_data_->app; }

User Auth::current_user() {
  if (!FIREBASE_ASSERT(auth_data_ != nullptr)) return User();
  // On the worker (a completion callback, a listener) the first
  // notification after loading is a job still to come: answer with what
  // is installed rather than wait for ever.
  if (std::this_thread::get_id() != auth_data_->auth_impl->worker_thread) {
    // Called at once unless the stored user is still loading; then by the
    // first notification after loading.
    CurrentUserBlockListener listener;
    AddAuthStateListener(&listener);
    listener.semaphore().Wait();
    RemoveAuthStateListener(&listener);
  }
  // Bound even when nobody is signed in: it then reads as invalid (and
  // anonymous), like every other view of the signed-in user.
  return auth_data_->current_user;
}

void Auth::UseEmulator(std::string host, uint32_t port) {
  if (!FIREBASE_ASSERT(auth_data_ != nullptr)) return;
  std::string address = MakeEmulatorAddress(host, port);
  if (address.empty()) {
    LogError(
        "UseEmulator: the host must be a host name, an IPv4 address or a "
        "bracketed IPv6 address and the port 1 to 65535; the emulator "
        "address is unchanged.");
    return;
  }
  AuthImpl* impl = auth_data_->auth_impl.get();
  MutexLock lock(impl->settings_mutex);
  impl->emulator_address = address;
}

std::string Auth::language_code() const {
  if (auth_data_ == nullptr) return "";
  AuthImpl* impl = auth_data_->auth_impl.get();
  MutexLock lock(impl->settings_mutex);
  return impl->language_code;
}

void Auth::set_language_code(const char* language_code) {
  if (auth_data_ == nullptr) return;
  AuthImpl* impl = auth_data_->auth_impl.get();
  MutexLock lock(impl->settings_mutex);
  impl->language_code = language_code != nullptr ? language_code : "";
}

void Auth::ClearLanguageCode() { set_language_code(nullptr); }

AuthSettings Auth::settings() const {
  if (auth_data_ == nullptr) return AuthSettings();
  AuthImpl* impl = auth_data_->auth_impl.get();
  MutexLock lock(impl->settings_mutex);
  return impl->settings;
}

void Auth::set_settings(const AuthSettings& settings) {
  if (auth_data_ == nullptr) return;
  AuthImpl* impl = auth_data_->auth_impl.get();
  MutexLock lock(impl->settings_mutex);
  impl->settings = settings;
}

bool EmulatorInUse(AuthData* auth_data) {
  AuthImpl* impl = auth_data->auth_impl.get();
  {
    MutexLock lock(impl->settings_mutex);
    if (!impl->emulator_address.empty()) return true;
  }
  return !EnvironmentEmulatorAddress().empty();
}

uint64_t Auth::VerifyPhoneNumber(
    const PhoneVerificationOptions& options,
    std::shared_ptr<PhoneVerificationListener> listener) {
  if (!FIREBASE_ASSERT(auth_data_ != nullptr && listener != nullptr)) return 0;
  return auth_data_->auth_impl->phone_verifications.Start(auth_data_, options,
                                                          std::move(listener));
}

void Auth::CancelPhoneVerification(uint64_t id) {
  if (auth_data_ == nullptr) return;
  auth_data_->auth_impl->phone_verifications.Cancel(
      id, "the verification was cancelled.");
}

std::string LanguageCode(AuthData* auth_data) {
  AuthImpl* impl = auth_data->auth_impl.get();
  MutexLock lock(impl->settings_mutex);
  return impl->language_code;
}

std::string EmulatorAddressForRequest(App& app,
                                      const std::string& environment_address) {
  MutexLock map_lock(Auths().map_mutex);
  auto it = Auths().auths.find(&app);
  AuthImpl* impl = it != Auths().auths.end() && it->second->auth_data()
                       ? it->second->auth_data()->auth_impl.get()
                       : nullptr;
  bool warn = !environment_address.empty();
  if (impl != nullptr) {
    MutexLock lock(impl->settings_mutex);
    if (!impl->emulator_address.empty()) return impl->emulator_address;
    warn = warn && !impl->environment_emulator_warned;
    if (warn) impl->environment_emulator_warned = true;
  }
  if (warn) {
    LogWarning(
        "USE_AUTH_EMULATOR is set: authentication requests go unencrypted "
        "to the emulator at %s.",
        environment_address.c_str());
  }
  return environment_address;
}

}  // namespace auth
}  // namespace firebase
