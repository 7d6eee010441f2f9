#ifndef FIREBASE_AUTH_PHONE_VERIFICATION_H_
#define FIREBASE_AUTH_PHONE_VERIFICATION_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "firebase/auth/auth_error.h"
#include "firebase/auth/credential.h"
#include "firebase/base/mutex.h"
#include "firebase/base/thread_annotations.h"

namespace firebase {
namespace auth {

struct AuthData;

// What a phone verification is asked for.
struct PhoneVerificationOptions {
  std::string phone_number;
  // How long after the code was sent the verification ends with the
  // auto-retrieval timeout (nothing reads SMS on the desktop).
  int64_t timeout_ms = 30000;
  // Testing: a code the verification completes with once it is sent, as
  // if it had been read from the SMS.
  std::string auto_retrieved_sms_code;
  // Asked for a second factor, which the desktop does not offer.
  bool multi_factor = false;
};

// Told what becomes of a verification, on the verification's own thread
// (never while the caller's Start runs). OnCodeSent comes first unless the
// verification fails before; then exactly one of the other three ends it.
//
// Thread-safety: called on one thread at a time.
class PhoneVerificationListener {
 public:
  virtual ~PhoneVerificationListener();
  // `verification_id` with the code the user types in makes a
  // PhoneAuthProvider credential.
  virtual void OnCodeSent(const std::string& verification_id) = 0;
  // Testing only: the code is known (PhoneVerificationOptions, or the
  // settings' number and code), and `credential` proves it.
  virtual void OnVerificationCompleted(const Credential& credential,
                                       const std::string& sms_code) = 0;
  virtual void OnVerificationFailed(AuthError error,
                                    const std::string& message) = 0;
  virtual void OnCodeAutoRetrievalTimeOut(
      const std::string& verification_id) = 0;
};

// The phone verifications of one Auth. Each has a code sent by SMS to a
// number, after the reCAPTCHA step in the system browser (RecaptchaStep)
// unless the emulator is in use or the Auth's settings disable app
// verification for testing: then the request goes without a token. Each
// runs on a thread of its own, so that neither the caller nor the Auth's
// worker waits for the browser; several may run at once.
//
// A verification ends with kAuthErrorCancelled when it is cancelled or
// all are ended (the Auth's deletion, the host closing) before its last
// event; a verification that has sent its code then ends without the
// timeout event.
//
// Thread-safety: every member may be called from any thread.
class PhoneVerifications {
 public:
  PhoneVerifications() = default;
  // Ends every verification (see EndAll).
  ~PhoneVerifications();
  PhoneVerifications(const PhoneVerifications&) = delete;
  PhoneVerifications& operator=(const PhoneVerifications&) = delete;

  // Starts a verification of `auth_data`'s Auth told to `listener`, and
  // returns its number for Cancel, without waiting. After EndAll it fails
  // at once (on its own thread all the same) as cancelled.
  uint64_t Start(AuthData* auth_data, const PhoneVerificationOptions& options,
                 std::shared_ptr<PhoneVerificationListener> listener);

  // Ends verification `id` (if it still runs) as cancelled, with
  // `reason`. Returns at once.
  void Cancel(uint64_t id, const char* reason);

  // Ends every verification and waits for their threads: for the Auth's
  // deletion and the host's close. None starts afterwards. Must not be
  // called from a listener.
  void EndAll(const char* reason);

 private:
  struct Verification;
  struct Runner {
    std::thread thread;
    std::shared_ptr<Verification> verification;
  };

  static void Run(std::shared_ptr<Verification> verification);
  // Joins the threads of verifications that have ended.
  void JoinEnded() REQUIRES(mutex_);

  Mutex mutex_;
  uint64_t next_id_ GUARDED_BY(mutex_) = 1;
  std::map<uint64_t, Runner> runners_ GUARDED_BY(mutex_);
  // Set by EndAll, with why.
  bool closed_ GUARDED_BY(mutex_) = false;
  std::string closed_reason_ GUARDED_BY(mutex_);
};

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_PHONE_VERIFICATION_H_
