#ifndef FIREBASE_REST_TRANSPORT_CURL_H_
#define FIREBASE_REST_TRANSPORT_CURL_H_

#include <atomic>
#include <memory>
#include <string>

#include "firebase/base/mutex.h"
#include "firebase/rest/transport.h"

namespace firebase {
namespace rest {

// The libcurl layer is reference-counted: the first InitTransportCurl sets
// up libcurl's global state and the one multi handle that performs every
// transfer of the process, driven by the callers waiting for their
// transfers (no thread of its own); the last CleanupTransportCurl cancels
// whatever is still queued or running (those callers see status 204 and
// both sides failed), waits for those callers to wake, and releases it.
//
// Thread-safety: both functions may be called from any thread.
void InitTransportCurl();
void CleanupTransportCurl();

// Tests only: transports created from now on trust the certificate
// authorities in the PEM file at `path` alone, in place of the system's
// store; an empty path gives them the system's store again. Peer and host
// verification stay on either way. Only a call in code sets it (no
// environment variable, file or message reaches it), so what a process
// trusts cannot be changed from outside.
//
// Thread-safety: may be called from any thread.
void SetCaFileForTesting(const std::string& path);

// Transfers that their owner ends together: an owner that is going away
// stops waiting for a server that does not answer. Cancel() ends the
// group's transfers in flight as cancelled (status 204, both sides
// failed), and each transfer of the group performed afterwards fails the
// same way at once, without a connection.
//
// Thread-safety: every member may be called from any thread.
class TransferGroup {
 public:
  void Cancel();
  bool cancelled() const { return cancelled_; }

 private:
  std::atomic<bool> cancelled_{false};
};

// A transport over the shared multi handle. Perform queues the transfer and
// blocks until it has ended (performing the multi handle itself while no
// other caller does): completed, or failed with status
// 204 (could not be set up, or cancelled at shutdown; sdk_error_code holds
// libcurl's code for the former), 408 (timed out) or 0 (libcurl ended it
// with an error, whose code is in sdk_error_code). Without an initialised
// layer a transfer fails at once as cancelled. Transfers of a transport
// made with a group belong to that group.
//
// Thread-safety: Perform may be called from several threads; calls on one
// transport run one after another, as they share its easy handle.
class TransportCurl : public Transport {
 public:
  explicit TransportCurl(std::shared_ptr<TransferGroup> group = nullptr);
  ~TransportCurl() override;

  TransportCurl(const TransportCurl&) = delete;
  TransportCurl& operator=(const TransportCurl&) = delete;

 protected:
  void PerformInternal(Request* request, Response* response) override;

 private:
  // Serialises Perform calls on this transport, which share its handle.
  Mutex perform_mutex_{Mutex::kModeNonRecursive};
  void* curl_;  // CURL*, kept out of this header.
  const std::shared_ptr<TransferGroup> group_;  // May be null.
  // The test CA file taken at construction; empty for the system's store.
  std::string ca_file_;
};

}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_TRANSPORT_CURL_H_
