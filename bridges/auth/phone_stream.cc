/*
 * Bridges one phone-number verification to an event channel and keeps the credentials that such
 * verifications produce. On the first listen, PhoneStreamHandler wraps the channel's sink in a
 * PhoneEventSender, shares the `ended` flag with it, and starts the verification with the sender
 * as its listener. The verification's callbacks become event maps, which the sender sends under
 * its mutex. A completed verification stores its credential in a process-wide map and sends only
 * the token. A cancel or destruction releases the sink before cancelling the verification, so a
 * late callback finds no sink.
 */
#include "bridges/auth/phone_stream.h"

#include <cstdint>
#include <map>
#include <utility>

#include "bridges/auth/conversions.h"
#include "firebase/base/no_destructor.h"

namespace firebase_auth_windows {

namespace auth = firebase::auth;
using flutter::EncodableMap;
using flutter::EncodableValue;

namespace {

// Shared by every verification in the process; tokens start at 1, and credentials are ordered by
// token.
struct KeptCredentials {
  firebase::Mutex mutex;
  int32_t next_token GUARDED_BY(mutex) = 1;
  std::map<int32_t, auth::Credential> credentials GUARDED_BY(mutex);
};

KeptCredentials& Kept() {
  static firebase::NoDestructor<KeptCredentials> kept;
  return *kept;
}

EncodableValue Text(const std::string& text) { return EncodableValue(text); }

// The code text appears twice, once at the top of the error and again in its details, with the
// same message both times.
EncodableValue FailedEvent(auth::AuthError error, const std::string& message) {
  EncodableValue code(ErrorCodeText(error));
  EncodableMap details{{Text("code"), code}, {Text("message"), Text(message)}};
  EncodableMap failure{{Text("code"), code},
                       {Text("message"), Text(message)},
                       {Text("details"), EncodableValue(std::move(details))}};
  return EncodableValue(
      EncodableMap{{Text("name"), Text("Auth#phoneVerificationFailed")},
                   {Text("error"), EncodableValue(std::move(failure))}});
}

}  // namespace

int32_t KeepPhoneCredential(const auth::Credential& credential) {
  KeptCredentials& kept = Kept();
  firebase::MutexLock lock(kept.mutex);
  // Example: when next_token is INT32_MAX, that token is returned and the next one becomes 1.
  int32_t token = kept.next_token;
  // Positive tokens only, and never one still kept.
  kept.next_token = kept.next_token == INT32_MAX ? 1 : kept.next_token + 1;
  kept.credentials[token] = credential;
  // Example: with tokens 1 to 100 kept, keeping 101 finds no key above 101, so begin (token 1) is
  // erased. After a wrap, with 2147483548 to 2147483647 kept, keeping 1 erases 2147483548.
  while (kept.credentials.size() > kMaxKeptPhoneCredentials) {
    // The oldest goes: the one after the newest in the circle of tokens.
    auto oldest = kept.credentials.upper_bound(token);
    if (oldest == kept.credentials.end()) oldest = kept.credentials.begin();
    kept.credentials.erase(oldest);
  }
  return token;
}

// A token works once: the credential is moved out and erased, so a second take, an evicted token
// and a never-issued token all give nullopt.
std::optional<auth::Credential> TakePhoneCredential(int32_t token) {
  KeptCredentials& kept = Kept();
  firebase::MutexLock lock(kept.mutex);
  auto it = kept.credentials.find(token);
  if (it == kept.credentials.end()) return std::nullopt;
  auth::Credential credential = std::move(it->second);
  kept.credentials.erase(it);
  return credential;
}

PhoneEventSender::PhoneEventSender(
    std::unique_ptr<flutter::EventSink<EncodableValue>> sink,
    std::shared_ptr<std::atomic<bool>> ended)
    : sink_(std::move(sink)), ended_(std::move(ended)) {}

void PhoneEventSender::Send(const EncodableValue& event, bool last) {
  firebase::MutexLock lock(mutex_);
  // Told first: whoever sees the end may let the channel go at once (which
  // waits for this send to finish).
  if (last) *ended_ = true;
  // After ReleaseSink the event is dropped, but a last event has still set ended_ above.
  if (sink_) {
    sink_->Success(event);
    if (last) sink_->EndOfStream();
  }
}

void PhoneEventSender::OnCodeSent(const std::string& verification_id) {
  Send(EncodableValue(
           EncodableMap{{Text("name"), Text("Auth#phoneCodeSent")},
                        {Text("verificationId"), Text(verification_id)},
                        {Text("forceResendingToken"), EncodableValue()}}),
       /*last=*/false);
}

void PhoneEventSender::OnVerificationCompleted(
    const auth::Credential& credential, const std::string& sms_code) {
  // The credential stays in the process and only its token travels, for TakePhoneCredential to
  // redeem.
  Send(EncodableValue(EncodableMap{
           {Text("name"), Text("Auth#phoneVerificationCompleted")},
           {Text("token"), EncodableValue(KeepPhoneCredential(credential))},
           {Text("smsCode"), Text(sms_code)}}),
       /*last=*/true);
}

void PhoneEventSender::OnVerificationFailed(auth::AuthError error,
                                            const std::string& message) {
  Send(FailedEvent(error, message), /*last=*/true);
}

void PhoneEventSender::OnCodeAutoRetrievalTimeOut(
    const std::string& verification_id) {
  Send(EncodableValue(EncodableMap{
           {Text("name"), Text("Auth#phoneCodeAutoRetrievalTimeout")},
           {Text("verificationId"), Text(verification_id)}}),
       /*last=*/true);
}

// Holding the mutex makes this wait for a Send in progress, and every later Send finds no sink.
void PhoneEventSender::ReleaseSink() {
  firebase::MutexLock lock(mutex_);
  sink_.reset();
}

PhoneStreamHandler::PhoneStreamHandler(auth::Auth* auth,
                                       auth::PhoneVerificationOptions options,
                                       std::shared_ptr<std::atomic<bool>> ended)
    : auth_(auth), options_(std::move(options)), ended_(std::move(ended)) {}

// Destroying a handler whose stream was never cancelled still cancels the verification.
PhoneStreamHandler::~PhoneStreamHandler() { Stop(); }

std::unique_ptr<flutter::StreamHandlerError<EncodableValue>>
PhoneStreamHandler::OnListenInternal(
    const EncodableValue* /*arguments*/,
    std::unique_ptr<flutter::EventSink<EncodableValue>>&& events) {
  // started_ is never reset, so a listen after a cancel gets this failure on its new sink, while
  // the listen itself reports no error.
  if (started_) {
    // One channel, one verification: what a listen after a cancel would
    // get has already gone to the first one.
    events->Success(FailedEvent(
        auth::kAuthErrorCancelled,
        "This phone verification has already run; ask for a new one."));
    events->EndOfStream();
    return nullptr;
  }
  started_ = true;
  sender_ = std::make_shared<PhoneEventSender>(std::move(events), ended_);
  // The returned id is what Stop later hands to CancelPhoneVerification.
  verification_ = auth_->VerifyPhoneNumber(options_, sender_);
  return nullptr;
}

std::unique_ptr<flutter::StreamHandlerError<EncodableValue>>
PhoneStreamHandler::OnCancelInternal(const EncodableValue* /*arguments*/) {
  Stop();
  return nullptr;
}

void PhoneStreamHandler::Stop() {
  // There is nothing to stop before a listen or after an earlier Stop has reset sender_, so a
  // cancel followed by destruction cancels only once.
  if (!sender_) return;
  // Waits for an event being sent; nothing reaches the sink after this.
  sender_->ReleaseSink();
  auth_->CancelPhoneVerification(verification_);
  sender_.reset();
}

}  // namespace firebase_auth_windows
