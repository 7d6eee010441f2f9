#ifndef BRIDGES_AUTH_PHONE_STREAM_H_
#define BRIDGES_AUTH_PHONE_STREAM_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "firebase/auth/auth.h"
#include "firebase/auth/credential.h"
#include "firebase/auth/phone_verification.h"
#include "firebase/base/mutex.h"
#include "firebase/base/thread_annotations.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/event_sink.h"
#include "platform/flutter/event_stream_handler.h"

namespace firebase_auth_windows {

// The event stream of one phone verification. verifyPhoneNumber answers
// the name of a new event channel, "firebase_auth_plugin/phone/<n>"; the
// interface code's listen starts the verification, and its events arrive
// as maps with string keys:
// - {"name": "Auth#phoneCodeSent", "verificationId": id,
//    "forceResendingToken": null}
// - {"name": "Auth#phoneVerificationFailed", "error": {"code": code,
//    "message": text, "details": {"code": code, "message": text}}}
// - {"name": "Auth#phoneCodeAutoRetrievalTimeout", "verificationId": id}
// - {"name": "Auth#phoneVerificationCompleted", "token": n, "smsCode": code}
//   (testing settings only; `n` names a credential kept by
//   KeepPhoneCredential)
// The stream ends after the last three. Cancelling it cancels the
// verification.

inline constexpr char kPhoneChannelWord[] = "/phone/";

// The credentials of completed verifications, kept for their tokens: each
// token is taken once (the first use takes it away). At most the newest
// kMaxKeptPhoneCredentials are kept.
//
// Thread-safety: both may be called from any thread.
inline constexpr size_t kMaxKeptPhoneCredentials = 100;
int32_t KeepPhoneCredential(const firebase::auth::Credential& credential);
std::optional<firebase::auth::Credential> TakePhoneCredential(int32_t token);

// The events of one verification, sent to the sink of the listen that
// started it until the sink is released (a cancel). `ended` is set once
// the last event has gone (or would have).
//
// Thread-safety: called by the verification's thread; ReleaseSink from the
// platform thread, which waits for an event being sent.
class PhoneEventSender : public firebase::auth::PhoneVerificationListener {
 public:
  PhoneEventSender(
      std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> sink,
      std::shared_ptr<std::atomic<bool>> ended);

  void OnCodeSent(const std::string& verification_id) override;
  void OnVerificationCompleted(const firebase::auth::Credential& credential,
                               const std::string& sms_code) override;
  void OnVerificationFailed(firebase::auth::AuthError error,
                            const std::string& message) override;
  void OnCodeAutoRetrievalTimeOut(const std::string& verification_id) override;

  void ReleaseSink();

 private:
  // Sends `event`, and with `last` ends the stream.
  void Send(const flutter::EncodableValue& event, bool last);

  firebase::Mutex mutex_;
  std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> sink_
      GUARDED_BY(mutex_);
  const std::shared_ptr<std::atomic<bool>> ended_;
};

// The stream handler of one verification's channel: the first listen
// starts the verification with `options` (a later listen starts nothing:
// one channel, one verification); cancel, or destroying the handler,
// cancels it and releases the sink. The Auth must outlive the handler.
//
// Thread-safety: platform thread, as the event channel calls it.
class PhoneStreamHandler
    : public flutter::StreamHandler<flutter::EncodableValue> {
 public:
  PhoneStreamHandler(firebase::auth::Auth* auth,
                     firebase::auth::PhoneVerificationOptions options,
                     std::shared_ptr<std::atomic<bool>> ended);
  ~PhoneStreamHandler() override;

 protected:
  std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
  OnListenInternal(
      const flutter::EncodableValue* arguments,
      std::unique_ptr<flutter::EventSink<flutter::EncodableValue>>&& events)
      override;
  std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
  OnCancelInternal(const flutter::EncodableValue* arguments) override;

 private:
  void Stop();

  firebase::auth::Auth* const auth_;
  const firebase::auth::PhoneVerificationOptions options_;
  const std::shared_ptr<std::atomic<bool>> ended_;
  bool started_ = false;
  uint64_t verification_ = 0;
  std::shared_ptr<PhoneEventSender> sender_;
};

}  // namespace firebase_auth_windows

#endif  // BRIDGES_AUTH_PHONE_STREAM_H_
