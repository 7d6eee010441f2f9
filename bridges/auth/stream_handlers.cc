/*
 * Both listeners build the same event from the Auth's stored user and forward it to their sink.
 * When there is no auth data or no valid user, the event carries a null user. The event is built
 * before the sink check, so a listener whose sink was released still reads the user but sends
 * nothing.
 */
#include "bridges/auth/stream_handlers.h"

#include "bridges/auth/conversions.h"
#include "firebase/auth/auth_data.h"

namespace firebase_auth_windows {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

EncodableValue UserEvent(firebase::auth::Auth* auth) {
  // A null auth_data falls back to a default User, whose is_valid() decides the event below.
  firebase::auth::AuthData* data = auth->auth_data();
  // The Auth's own view of the signed-in user: reading it never waits.
  firebase::auth::User user =
      data != nullptr ? data->current_user : firebase::auth::User();
  // A default EncodableValue is null, which gives {"user": null} when nobody is signed in.
  EncodableValue value;
  if (user.is_valid()) {
    value = EncodableValue(
        EncodableList{EncodableValue(UserInfoFromUser(user).EncodeToList()),
                      EncodableValue(ProviderDataList(user))});
  }
  return EncodableValue(EncodableMap{{EncodableValue("user"), value}});
}

void FlutterAuthStateListener::OnAuthStateChanged(firebase::auth::Auth* auth) {
  EncodableValue event = UserEvent(auth);
  // sink_ is null after ReleaseSink, so a notification arriving after release is dropped.
  if (sink_) sink_->Success(event);
}

void FlutterIdTokenListener::OnIdTokenChanged(firebase::auth::Auth* auth) {
  EncodableValue event = UserEvent(auth);
  if (sink_) sink_->Success(event);
}

}  // namespace firebase_auth_windows
