#include "firebase/rest/transport_curl.h"

#include <curl/curl.h>

#include <memory>
#include <utility>
#include <vector>

#include "firebase/base/log.h"
#include "firebase/base/mutex.h"
#include "firebase/base/no_destructor.h"
#include "firebase/rest/curl_multi.h"
#include "firebase/rest/curl_transfer.h"

namespace firebase {
namespace rest {

namespace {

// The layer: its count and multi handle change only under LayerMutex(),
// which also serialises easy-handle creation and cleanup (curl_easy_init
// may set up libcurl's global state, which is not thread-safe).
Mutex& LayerMutex() {
  static NoDestructor<Mutex> mutex(Mutex::kModeRecursive);
  return *mutex;
}
int g_init_count = 0;
internal::CurlMulti* g_multi = nullptr;

// SetCaFileForTesting's path, under LayerMutex().
std::string& TestCaFile() {
  static NoDestructor<std::string> path;
  return *path;
}

// Easy handles of destroyed transports, reset after their last transfer,
// for the next transports: one transport per request makes creating and
// destroying a handle each time a fifth of an exchange on loopback.
constexpr size_t kMaxIdleHandles = 16;
std::vector<CURL*>& IdleHandles() {
  static NoDestructor<std::vector<CURL*>> handles;
  return *handles;
}

}  // namespace

void InitTransportCurl() {
  MutexLock lock(LayerMutex());
  if (g_init_count == 0) {
    CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
    if (code != CURLE_OK) {
      LogError("global_init_code == CURLE_OK");
      LogAssert("curl global init failed with code %d", static_cast<int>(code));
    }
    auto multi = std::make_unique<internal::CurlMulti>();
    // Without a multi handle transfers fail at once rather than wait
    // forever.
    if (multi->ok()) g_multi = multi.release();
  }
  ++g_init_count;
}

void CleanupTransportCurl() {
  MutexLock lock(LayerMutex());
  if (g_init_count == 0) {
    LogError("CleanupTransportCurl called more often than InitTransportCurl");
    return;
  }
  if (--g_init_count > 0) return;
  delete g_multi;
  g_multi = nullptr;
  for (CURL* handle : IdleHandles()) curl_easy_cleanup(handle);
  IdleHandles().clear();
  curl_global_cleanup();
}

void SetCaFileForTesting(const std::string& path) {
  MutexLock lock(LayerMutex());
  TestCaFile() = path;
}

void TransferGroup::Cancel() {
  // Set before the cancel action is queued, under the layer mutex that
  // Perform holds from this check to its queueing: every transfer of the
  // group is either refused at once or queued before the cancel action.
  cancelled_ = true;
  MutexLock lock(LayerMutex());
  if (g_multi != nullptr) g_multi->CancelGroup(this);
}

TransportCurl::TransportCurl(std::shared_ptr<TransferGroup> group)
    : group_(std::move(group)) {
  MutexLock lock(LayerMutex());
  ca_file_ = TestCaFile();
  std::vector<CURL*>& idle = IdleHandles();
  if (idle.empty()) {
    curl_ = curl_easy_init();
  } else {
    curl_ = idle.back();
    idle.pop_back();
  }
}

TransportCurl::~TransportCurl() {
  MutexLock lock(LayerMutex());
  auto* handle = static_cast<CURL*>(curl_);
  // A handle that trusted a test CA keeps that setting: it is not handed
  // on to a transport that should use the system's store.
  if (handle != nullptr && g_init_count > 0 && ca_file_.empty() &&
      IdleHandles().size() < kMaxIdleHandles) {
    IdleHandles().push_back(handle);
  } else {
    curl_easy_cleanup(handle);
  }
}

void TransportCurl::PerformInternal(Request* request, Response* response) {
  if (!FIREBASE_ASSERT(request != nullptr && response != nullptr)) return;
  MutexLock serial(perform_mutex_);
  internal::CurlMulti::Waiter waiter(static_cast<CURL*>(curl_), request,
                                     response, group_.get());
  if (!ca_file_.empty()) waiter.transfer.set_ca_file(&ca_file_);
  internal::CurlMulti* multi = nullptr;
  {
    // Queued under the layer mutex, so that the multi handle cannot go
    // away between the check and the queueing; it then stays until this
    // caller has left Wait.
    MutexLock lock(LayerMutex());
    if (group_ != nullptr && group_->cancelled()) {
      waiter.transfer.Finish(internal::CurlTransfer::Outcome::kCancelled);
    } else if (g_multi != nullptr) {
      multi = g_multi;
      multi->Add(&waiter);
    } else {
      LogError("HTTP transport used while not initialized");
      waiter.transfer.Finish(internal::CurlTransfer::Outcome::kCancelled);
    }
  }
  if (multi != nullptr) multi->Wait(&waiter);
}

}  // namespace rest
}  // namespace firebase
