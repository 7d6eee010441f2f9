#ifndef BRIDGES_AUTH_STREAM_HANDLERS_H_
#define BRIDGES_AUTH_STREAM_HANDLERS_H_

#include <memory>
#include <string>

#include "firebase/auth/auth.h"
#include "platform/flutter/encodable_value.h"
#include "platform/flutter/event_sink.h"
#include "platform/flutter/event_stream_handler.h"

namespace firebase_auth_windows {

// The two event streams through which the interface code follows an app's
// sign-in state and ID token. Each event is {"user": null} when nobody is
// signed in, else {"user": [the PigeonUserInfo field list, the provider
// maps]}.

// The event channel name prefix and the two stream words.
inline constexpr char kEventChannelPrefix[] = "firebase_auth_plugin";
inline constexpr char kAuthStateChannelWord[] = "/auth-state/";
inline constexpr char kIdTokenChannelWord[] = "/id-token/";

// The event describing `auth`'s signed-in user, read without waiting (a
// listener runs on the Auth's worker thread, where waiting for the stored
// user could never end).
flutter::EncodableValue UserEvent(firebase::auth::Auth* auth);

// Sends one UserEvent per notification to the sink of one listen.
//
// Thread-safety: notified on whatever thread changes the state, under the
// Auth's listener lock; the sink is released only after the listener has
// been removed from its Auth (which waits for a notification in progress),
// so the two never overlap.
class FlutterAuthStateListener : public firebase::auth::AuthStateListener {
 public:
  explicit FlutterAuthStateListener(
      std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> sink)
      : sink_(std::move(sink)) {}
  ~FlutterAuthStateListener() override { ReleaseSink(); }

  void OnAuthStateChanged(firebase::auth::Auth* auth) override;
  void ReleaseSink() { sink_.reset(); }

 private:
  std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> sink_;
};

// The same for the ID token.
class FlutterIdTokenListener : public firebase::auth::IdTokenListener {
 public:
  explicit FlutterIdTokenListener(
      std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> sink)
      : sink_(std::move(sink)) {}
  ~FlutterIdTokenListener() override { ReleaseSink(); }

  void OnIdTokenChanged(firebase::auth::Auth* auth) override;
  void ReleaseSink() { sink_.reset(); }

 private:
  std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> sink_;
};

// The stream handler of one app's event channel: listen registers a
// listener owning the channel's sink with the Auth, cancel removes it and
// releases the sink; destroying the handler (a re-registration replaced
// it, or the messenger went away) does what cancel does. The Auth must
// outlive the handler.
//
// Thread-safety: platform thread, as the event channel calls it.
template <typename Base, typename Listener,
          void (firebase::auth::Auth::*kAdd)(Base* listener),
          void (firebase::auth::Auth::*kRemove)(Base* listener)>
class AuthStreamHandler
    : public flutter::StreamHandler<flutter::EncodableValue> {
 public:
  explicit AuthStreamHandler(firebase::auth::Auth* auth) : auth_(auth) {}
  ~AuthStreamHandler() override { Stop(); }

 protected:
  std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
  OnListenInternal(
      const flutter::EncodableValue* /*arguments*/,
      std::unique_ptr<flutter::EventSink<flutter::EncodableValue>>&& events)
      override {
    Stop();  // the channel cancels first; this only makes sure
    listener_ = std::make_unique<Listener>(std::move(events));
    // Called at once unless the stored user is still loading.
    (auth_->*kAdd)(listener_.get());
    return nullptr;
  }

  std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
  OnCancelInternal(const flutter::EncodableValue* /*arguments*/) override {
    Stop();
    return nullptr;
  }

 private:
  void Stop() {
    if (!listener_) return;
    // Waits for a notification in progress on another thread.
    (auth_->*kRemove)(listener_.get());
    listener_->ReleaseSink();
    listener_.reset();
  }

  firebase::auth::Auth* const auth_;
  std::unique_ptr<Listener> listener_;
};

class AuthStateStreamHandler
    : public AuthStreamHandler<firebase::auth::AuthStateListener,
                               FlutterAuthStateListener,
                               &firebase::auth::Auth::AddAuthStateListener,
                               &firebase::auth::Auth::RemoveAuthStateListener> {
 public:
  using AuthStreamHandler::AuthStreamHandler;
};

class IdTokenStreamHandler
    : public AuthStreamHandler<firebase::auth::IdTokenListener,
                               FlutterIdTokenListener,
                               &firebase::auth::Auth::AddIdTokenListener,
                               &firebase::auth::Auth::RemoveIdTokenListener> {
 public:
  using AuthStreamHandler::AuthStreamHandler;
};

}  // namespace firebase_auth_windows

#endif  // BRIDGES_AUTH_STREAM_HANDLERS_H_
