/*
 * Renders a request record as JSON text by writing each member straight through a JsonTableWriter,
 * in the order the request schema lists them, so the bytes can match what the schema's text
 * generator makes from the packed record. String and list members are checked as they go, and the
 * first refusal ends the function with false. Booleans are written at their schema positions and
 * are not checked. Only a record whose every text passes reaches Finish and a true result.
 */
#include "firebase/auth/request_body.h"

#include "firebase/rest/json_text_writer.h"

namespace firebase {
namespace auth {

bool WriteRequestBody(const fbs::RequestT& record, std::string* json) {
  // Emptied first, so earlier contents of the caller's string never come before the body.
  json->clear();
  rest::internal::JsonTableWriter out(json);
  // The members in the schema's order.
  bool ok = out.String("email", record.email) &&
            out.String("password", record.password) &&
            out.String("displayName", record.displayName);
  // A refusal returns at once: later members are not written and Finish is not called, so json
  // holds only part of a body.
  if (!ok) return false;
  // The writer's boolean result, if it has one, is not checked; only text members can refuse.
  out.Bool("returnSecureToken", record.returnSecureToken);
  ok = out.String("identifier", record.identifier) &&
       out.String("continueUri", record.continueUri) &&
       out.String("localId", record.localId) &&
       out.String("accessToken", record.accessToken) &&
       out.String("idToken", record.idToken) &&
       out.String("requestUri", record.requestUri) &&
       out.String("postBody", record.postBody) &&
       out.String("providerId", record.providerId) &&
       out.String("oAuthSecret", record.oAuthSecret) &&
       out.String("requestType", record.requestType) &&
       out.String("oobCode", record.oobCode) &&
       out.String("newPassword", record.newPassword) &&
       out.String("appToken", record.appToken);
  if (!ok) return false;
  out.Bool("isSandbox", record.isSandbox);
  ok = out.String("token", record.token) &&
       out.String("grantType", record.grantType) &&
       out.String("code", record.code) &&
       out.String("refreshToken", record.refreshToken) &&
       out.String("photoUrl", record.photoUrl) &&
       out.StringVector("deleteAttribute", record.deleteAttribute) &&
       out.StringVector("deleteProvider", record.deleteProvider) &&
       out.String("nonce", record.nonce) &&
       out.String("newEmail", record.newEmail) &&
       out.String("continueUrl", record.continueUrl) &&
       out.String("dynamicLinkDomain", record.dynamicLinkDomain);
  if (!ok) return false;
  out.Bool("canHandleCodeInApp", record.canHandleCodeInApp);
  ok = out.String("iOSBundleId", record.iOSBundleId) &&
       out.String("androidPackageName", record.androidPackageName);
  if (!ok) return false;
  out.Bool("androidInstallApp", record.androidInstallApp);
  ok = out.String("androidMinimumVersion", record.androidMinimumVersion) &&
       out.String("linkDomain", record.linkDomain) &&
       out.String("tokenType", record.tokenType) &&
       out.String("phoneNumber", record.phoneNumber) &&
       out.String("recaptchaToken", record.recaptchaToken) &&
       out.String("sessionInfo", record.sessionInfo) &&
       out.String("operation", record.operation);
  if (!ok) return false;
  // Reached only when every text member was accepted.
  out.Finish();
  return true;
}

}  // namespace auth
}  // namespace firebase
