#ifndef FIREBASE_REST_CURL_THREAD_H_
#define FIREBASE_REST_CURL_THREAD_H_

#include <curl/curl.h>

#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "firebase/base/mutex.h"
#include "firebase/rest/curl_transfer.h"

namespace firebase {
namespace rest {
namespace internal {

// The thread that performs every transfer of the process on one multi
// handle. Callers queue transfers with Add; the thread sleeps in
// curl_multi_poll until a socket, libcurl's own timer or a new action
// (curl_multi_wakeup) needs it. Destruction cancels what is queued or
// running (status 204, both sides failed) and joins the thread.
//
// Thread-safety: Add may be called from any thread until destruction
// begins; the transfer map is the thread's own.
class CurlThread {
 public:
  CurlThread();
  ~CurlThread();

  CurlThread(const CurlThread&) = delete;
  CurlThread& operator=(const CurlThread&) = delete;

  // False when libcurl could not create the multi handle; nothing runs.
  bool ok() const { return multi_ != nullptr; }

  // Queues a transfer; `counter` is told when it has ended. `group` (may
  // be null) only names the transfer's group for CancelGroup.
  void Add(std::shared_ptr<TransferCounter> counter, CURL* easy,
           Request* request, Response* response, const void* group);
  // Ends the running transfers of `group` as cancelled.
  void CancelGroup(const void* group);

 private:
  struct Action {
    enum Kind { kAdd, kCancelGroup, kShutdown };
    Kind kind;
    std::shared_ptr<TransferCounter> counter;
    CURL* easy;
    Request* request;
    Response* response;
    const void* group;
  };

  void Push(const Action& action, bool first);
  void Run();
  // Starts the transfer of an add action, or fails it as cancelled.
  void StartTransfer(const Action& action, bool shutting_down);
  // Cancels every running transfer, or those of one group.
  void CancelAll();
  void CancelRunning(const void* group);
  // Finishes the transfers libcurl reports done.
  void FinishDone();

  CURLM* multi_;
  Mutex mutex_;
  std::deque<Action> queue_ GUARDED_BY(mutex_);
  // Running transfers by response; touched only by the thread.
  std::map<Response*, std::unique_ptr<CurlTransfer>> transfers_;
  std::thread thread_;
};

}  // namespace internal
}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_CURL_THREAD_H_
