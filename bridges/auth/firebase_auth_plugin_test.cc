// The authentication channels driven with bytes as the interface code
// sends them, through the real messenger, with the engine behind them
// talking to the local fake service.
#include "bridges/auth/firebase_auth_plugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridges/auth/firebase_auth_plugin_c_api.h"
#include "bridges/pigeon/wire.h"
#include "firebase/app/library_registry.h"
#include "firebase/auth/persisted_user.h"
#include "firebase/base/log.h"
#include "firebase/base/semaphore.h"
#include "firebase/secure/user_secure_manager.h"
#include "platform/flutter/plugin_registrar.h"
#include "testing/auth_worker.h"
#include "testing/fake_auth_session.h"
#include "testing/future_wait.h"
#include "testing/log_capture.h"
#include "testing/messenger_harness.h"
#include "testing/plugin_test.h"
#include "testing/request_body.h"
#include "testing/test_apps.h"
#include "testing/wire_bytes.h"

namespace firebase_auth_windows {
namespace {

using firebase::test::BodyMember;
using firebase::test::ChannelReply;
using firebase::test::DecodeEnvelope;
using firebase::test::DecodeMessage;
using firebase::test::EncodeMethodCall;
using firebase::test::Envelope;
using firebase::test::FakeAuthService;
using firebase::test::FakeAuthSession;
using firebase::test::LogCapture;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using ::testing::HasSubstr;
namespace wire = firebase::test::wire;

// Default app name for every App() record and the name the FakeAuthSession is created under; the
// stream channel constants further down end with this name, so they change together.
constexpr char kApp[] = "auth_plugin_app";

// Builds the full channel name of one host API method; a message reaches the plugin's handler only
// when the method part is spelt exactly as the plugin registered it.
std::string HostChannel(const std::string& method) {
  return "dev.flutter.pigeon.firebase_auth_platform_interface."
         "FirebaseAuthHostApi." +
         method;
}
// Same as HostChannel for the user API; operations on the current user, such as reload,
// getIdToken, delete and updateProfile, are sent here.
std::string UserChannel(const std::string& method) {
  return "dev.flutter.pigeon.firebase_auth_platform_interface."
         "FirebaseAuthUserHostApi." +
         method;
}

// The app argument record: the name first, then two null fields; passing another name, such as
// "ghost", drives the plugin's no-app path.
wire::Bytes App(const std::string& name = kApp) {
  return wire::Record(128, {wire::String(name), wire::Null(), wire::Null()});
}

// The three-element error answer as the plugin puts it on the wire: code, message and null
// details; tests compare whole byte strings, so the element order must match exactly.
wire::Bytes Error(const std::string& code, const std::string& message) {
  return wire::List({wire::String(code), wire::String(message), wire::Null()});
}

// An HTTP reply for the fake that sets only the body and leaves every other field, status
// included, at its default.
firebase::test::HttpReply Reply(const std::string& body) {
  firebase::test::HttpReply reply;
  reply.body = body;
  return reply;
}

// The decoded one-element success reply, or nothing.
std::optional<EncodableValue> Success(const wire::Bytes& reply) {
  // Decodes with the host API's serializer so that the plugin's custom records in an answer are
  // read as records rather than failing the decode.
  std::unique_ptr<EncodableValue> value =
      DecodeMessage(reply, &FirebaseAuthHostApiCodecSerializer::GetInstance());
  if (!value) return std::nullopt;
  const auto* list = std::get_if<EncodableList>(value.get());
  // A success answer is a one-element list and an error answer has three elements, so errors and
  // undecodable bytes both give nullopt; ASSERT_TRUE(Success(...)) relies on this.
  if (list == nullptr || list->size() != 1) return std::nullopt;
  return (*list)[0];
}

// The payload of one event envelope: the "user" entry.
EncodableValue EventUser(const wire::Bytes& bytes) {
  // A malformed event is reported through EXPECT, and a null value is still returned, so the
  // caller's later assertions fail instead of the test crashing on a bad variant access.
  std::optional<Envelope> envelope = DecodeEnvelope(bytes);
  EXPECT_TRUE(envelope);
  if (!envelope) return EncodableValue();
  const auto* map = std::get_if<EncodableMap>(&envelope->value);
  EXPECT_TRUE(map != nullptr && map->size() == 1);
  if (map == nullptr) return EncodableValue();
  auto it = map->find(EncodableValue("user"));
  EXPECT_TRUE(it != map->end());
  return it == map->end() ? EncodableValue() : it->second;
}

// The uid in a "user" event value: element 0 of its first element.
std::string EventUid(const EncodableValue& user) {
  // std::get throws when the shape differs; for the sign-in of "uid-s", parts[0] is the 12-field
  // user info list and parts[0][0] is "uid-s".
  const auto& parts = std::get<EncodableList>(user);
  return std::get<std::string>(std::get<EncodableList>(parts.at(0)).at(0));
}

// Registers the plugin through the exported C function, so every test goes through the same entry
// point the embedding uses.
class FirebaseAuthPluginTest : public firebase::test::PluginTest {
 protected:
  FirebaseAuthPluginTest()
      : PluginTest(FirebaseAuthPluginCApiRegisterWithRegistrar) {}

  // Signs `uid` in through the channel; the reply.
  wire::Bytes SignIn(const std::string& uid, const std::string& email) {
    // Scripts the password endpoint to answer with this uid and the ID token "token-<uid>"; later
    // tests look for that token in request bodies, e.g. "token-uid-r" for the revocation.
    session_.service().ScriptSignIn(FakeAuthService::kVerifyPassword, uid,
                                    "token-" + uid, email);
    // The message is [app, email, password]; the raw answer bytes are returned so each caller
    // decides whether to decode them as a success or an error.
    return Send(HostChannel("signInWithEmailAndPassword"),
                wire::List({App(), wire::String(email), wire::String("pw")}));
  }

  // Counts every HTTP request the fake has received since its last ClearRequests; a count of zero
  // proves that a refusal was answered before the engine contacted the service.
  size_t RequestCount() { return session_.service().requests().size(); }

  // Declared before session_, so it is constructed before the session and destroyed after it.
  LogCapture log_;
  FakeAuthSession session_{kApp};
};

TEST_F(FirebaseAuthPluginTest, RegistrationSetsVerboseLoggingAndTheLibrary) {
  // Registration raises the library's log level to verbose and adds the plugin's entry to the user
  // agent; the messenger check confirms that the plugin was bound to the harness's messenger.
  EXPECT_EQ(firebase::GetLogLevel(), firebase::kLogLevelVerbose);
  EXPECT_THAT(firebase::GetUserAgent(), HasSubstr("flutter-fire-auth/5.5.1"));
  EXPECT_EQ(registered_messenger(), harness_.binary_messenger());
}

TEST_F(FirebaseAuthPluginTest, ArgumentFailuresAnswerBeforeTheOperation) {
  // Two records of the same kind that differ only in their third field; only not_in_app, where
  // that field is false, makes sendSignInLinkToEmail answer kSignInLinkNeedsCodeInAppMessage.
  const wire::Bytes settings = wire::Record(
      131, {wire::String("u"), wire::Null(), wire::Bool(true), wire::Null(),
            wire::Null(), wire::Bool(false), wire::Null(), wire::Null()});
  const wire::Bytes not_in_app = wire::Record(
      131, {wire::String("u"), wire::Null(), wire::Bool(false), wire::Null(),
            wire::Null(), wire::Bool(false), wire::Null(), wire::Null()});
  // Each case pairs a malformed message with its exact error bytes: null required arguments, wrong
  // types named with their position, a list that is too short, and arguments that are not a list.
  const struct {
    std::string channel;
    wire::Bytes message;
    wire::Bytes reply;
  } cases[] = {
      {HostChannel("signInWithEmailAndPassword"),
       wire::List({wire::Null(), wire::String("e"), wire::String("p")}),
       wire::ErrorReply("app_arg unexpectedly null.")},
      {HostChannel("useEmulator"),
       wire::List({App(), wire::String("localhost"), wire::Null()}),
       wire::ErrorReply("port_arg unexpectedly null.")},
      {HostChannel("sendSignInLinkToEmail"),
       wire::List({App(), wire::String("e"), wire::Null()}),
       wire::ErrorReply("action_code_settings_arg unexpectedly null.")},
      {HostChannel("sendSignInLinkToEmail"),
       wire::List({App(), wire::String("e"), not_in_app}),
       wire::ErrorReply(firebase::auth::kSignInLinkNeedsCodeInAppMessage)},
      {UserChannel("updateProfile"), wire::List({App(), wire::Null()}),
       wire::ErrorReply("profile_arg unexpectedly null.")},
      {UserChannel("getIdToken"), wire::List({App(), wire::Int32(1)}),
       wire::ErrorReply("Argument force_refresh (position 1) must be a "
                        "boolean, not a 32-bit integer.")},
      {HostChannel("signInWithCredential"),
       wire::List({App(), wire::String("{}")}),
       wire::ErrorReply(
           "Argument input (position 1) must be a map, not a string.")},
      {HostChannel("setLanguageCode"), wire::List({App()}),
       wire::ErrorReply("Argument language_code (position 1) is missing: the "
                        "request holds 1 arguments.")},
      {HostChannel("signInWithProvider"), wire::List({App(), settings}),
       wire::ErrorReply("Argument sign_in_provider (position 1) must be a "
                        "PigeonSignInProvider, not a record.")},
      {HostChannel("signOut"), wire::String("app"),
       wire::ErrorReply("The arguments must be a list, not a string.")},
  };
  // The whole reply is compared as bytes, and the channel is printed so that a failing case can be
  // identified.
  for (const auto& c : cases) {
    EXPECT_EQ(Send(c.channel, c.message), c.reply) << c.channel;
  }
  // A record that cannot be built makes the message unreadable: the empty
  // reply, and the line on standard error.
  ::testing::internal::CaptureStderr();
  // Uses the harness directly to get the raw ChannelReply: a record whose second field is an
  // integer cannot be built, so the codec fails, the reply is empty and the decode failure goes to
  // standard error.
  ChannelReply unreadable = harness_.Send(
      HostChannel("signOut"),
      wire::List({wire::Record(
          128, {wire::String("a"), wire::Int32(1), wire::Null()})}));
  EXPECT_TRUE(unreadable.empty());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("Unable to decode message on channel " +
                        HostChannel("signOut")));
  // No case reached the service, so every refusal here, the not-in-app settings included, is made
  // before any engine operation.
  EXPECT_EQ(RequestCount(), 0u);
}

// Each action-code channel: the request the service gets, and the answer
// made of its reply, on the wire.
TEST_F(FirebaseAuthPluginTest, ActionCodeChannelsAnswerFromTheService) {
  // Gives a reply with the default status and the given body, the service's success for these
  // endpoints.
  auto ok = [](const std::string& body) {
    firebase::test::HttpReply reply;
    reply.body = body;
    return reply;
  };
  // A 400 status with the service's error body; the plugin turns it into the "expired-action-code"
  // answer with its own message.
  firebase::test::HttpReply expired;
  expired.status = 400;
  expired.body = FakeAuthService::ErrorBody(400, "EXPIRED_OOB_CODE");
  // Each case names the endpoint the fake is scripted on, the reply it gives, and the exact answer
  // expected; checkActionCode answers a record holding an operation number and an info record with
  // the new address before the old one.
  const struct {
    const char* what;
    std::string method;
    wire::Bytes message;
    FakeAuthService::Endpoint endpoint;
    firebase::test::HttpReply reply;
    wire::Bytes answer;
  } cases[] = {
      {"apply", "applyActionCode", wire::List({App(), wire::String("c1")}),
       FakeAuthService::kSetAccountInfo, ok(R"({"localId":"u"})"),
       wire::List({wire::Null()})},
      {"check a change of address", "checkActionCode",
       wire::List({App(), wire::String("c1")}), FakeAuthService::kResetPassword,
       ok(R"({"requestType":"VERIFY_AND_CHANGE_EMAIL","email":"old@b.c",)"
          R"("newEmail":"new@b.c"})"),
       wire::List({wire::Record(
           129,
           {wire::Int32(5), wire::Record(130, {wire::String("new@b.c"),
                                               wire::String("old@b.c")})})})},
      {"check a sign-in code", "checkActionCode",
       wire::List({App(), wire::String("c1")}), FakeAuthService::kResetPassword,
       ok(R"({"requestType":"EMAIL_SIGNIN"})"),
       wire::List({wire::Record(
           129, {wire::Int32(4),
                 wire::Record(130, {wire::Null(), wire::Null()})})})},
      {"check an expired code", "checkActionCode",
       wire::List({App(), wire::String("c1")}), FakeAuthService::kResetPassword,
       expired,
       Error("expired-action-code", "The out of band code has expired.")},
      {"verify a reset code", "verifyPasswordResetCode",
       wire::List({App(), wire::String("c1")}), FakeAuthService::kResetPassword,
       ok(R"({"requestType":"PASSWORD_RESET","email":"a@b.c"})"),
       wire::List({wire::String("a@b.c")})},
      {"verify a code of another kind", "verifyPasswordResetCode",
       wire::List({App(), wire::String("c1")}), FakeAuthService::kResetPassword,
       ok(R"({"requestType":"VERIFY_EMAIL","email":"a@b.c"})"),
       Error("invalid-action-code",
             firebase::auth::GetAuthErrorMessage(
                 firebase::auth::kAuthErrorInvalidActionCode))},
      {"confirm", "confirmPasswordReset",
       wire::List({App(), wire::String("c1"), wire::String("n3w-pw")}),
       FakeAuthService::kResetPassword,
       ok(R"({"requestType":"PASSWORD_RESET","email":"a@b.c"})"),
       wire::List({wire::Null()})},
  };
  // The reply is replaced and the request log is cleared on every pass, so requests()[0] is always
  // the request of the current case.
  for (const auto& c : cases) {
    session_.service().SetReply(c.endpoint, c.reply);
    session_.service().ClearRequests();
    EXPECT_EQ(Send(HostChannel(c.method), c.message), c.answer) << c.what;
    const auto requests = session_.service().requests();
    ASSERT_EQ(requests.size(), 1u) << c.what;
    EXPECT_EQ(requests[0].path, FakeAuthService::Path(c.endpoint)) << c.what;
    // Every action-code request carries the code as oobCode and carries no idToken; BodyMember
    // gives "<absent>" for a member that is missing.
    EXPECT_EQ(BodyMember(requests[0], "oobCode"), "c1") << c.what;
    EXPECT_EQ(BodyMember(requests[0], "idToken"), "<absent>") << c.what;
  }
  // After the loop the log holds only the last case's request, confirmPasswordReset, so this
  // checks that its new password reached the body.
  EXPECT_EQ(BodyMember(session_.service().requests()[0], "newPassword"),
            "n3w-pw");
}

// The settings of every e-mail channel reach the service, field by field;
// verifyBeforeUpdateEmail takes them like the others, without a word.
TEST_F(FirebaseAuthPluginTest, EmailChannelsSendTheirSettings) {
  // A user is signed in first because sendEmailVerification and verifyBeforeUpdateEmail act on the
  // current user; the two host methods do not need one.
  ASSERT_TRUE(Success(SignIn("uid-s", "s@example.com")));
  firebase::test::HttpReply sent;
  sent.body = R"({"email":"s@example.com"})";
  // One scripted reply of the OOB endpoint serves all four cases, since each of them calls the
  // same endpoint.
  session_.service().SetReply(FakeAuthService::kGetOobConfirmationCode, sent);
  // Every field is filled with a distinct value so that each can be traced to its body member,
  // e.g. "12" to androidMinimumVersion and the two true flags to canHandleCodeInApp and
  // androidInstallApp.
  const wire::Bytes settings = wire::Record(
      131, {wire::String("https://example.com/go"),
            wire::String("example.page.link"), wire::Bool(true),
            wire::String("com.example.ios"),
            wire::String("com.example.android"), wire::Bool(true),
            wire::String("12"), wire::String("links.example.com")});
  const struct {
    std::string channel;
    wire::Bytes message;
    const char* request_type;
  } cases[] = {
      {HostChannel("sendPasswordResetEmail"),
       wire::List({App(), wire::String("a@b.c"), settings}), "PASSWORD_RESET"},
      {HostChannel("sendSignInLinkToEmail"),
       wire::List({App(), wire::String("a@b.c"), settings}), "EMAIL_SIGNIN"},
      {UserChannel("sendEmailVerification"), wire::List({App(), settings}),
       "VERIFY_EMAIL"},
      {UserChannel("verifyBeforeUpdateEmail"),
       wire::List({App(), wire::String("n@b.c"), settings}),
       "VERIFY_AND_CHANGE_EMAIL"},
  };
  for (const auto& c : cases) {
    // Clearing the log and capturing standard output per case keeps both the request check and the
    // empty-output check limited to this case.
    session_.service().ClearRequests();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Send(c.channel, c.message), wire::List({wire::Null()}))
        << c.channel;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.channel;
    const auto requests = session_.service().requests();
    ASSERT_EQ(requests.size(), 1u) << c.channel;
    const firebase::test::HttpRequestRecord& request = requests[0];
    // The requestType tells the four flows apart on the same endpoint: PASSWORD_RESET,
    // EMAIL_SIGNIN, VERIFY_EMAIL and VERIFY_AND_CHANGE_EMAIL.
    EXPECT_EQ(BodyMember(request, "requestType"), c.request_type);
    EXPECT_EQ(BodyMember(request, "continueUrl"), "https://example.com/go");
    EXPECT_EQ(BodyMember(request, "dynamicLinkDomain"), "example.page.link");
    EXPECT_EQ(BodyMember(request, "iOSBundleId"), "com.example.ios");
    EXPECT_EQ(BodyMember(request, "androidPackageName"), "com.example.android");
    EXPECT_EQ(BodyMember(request, "androidMinimumVersion"), "12");
    EXPECT_EQ(BodyMember(request, "linkDomain"), "links.example.com");
    // BodyMember yields text, so the two flags are read from the parsed body, where each must be
    // present and a true boolean.
    const firebase::Variant body = firebase::test::RequestBody(request);
    for (const char* flag : {"canHandleCodeInApp", "androidInstallApp"}) {
      auto it = body.map().find(firebase::Variant(flag));
      ASSERT_NE(it, body.map().end()) << flag;
      EXPECT_TRUE(it->second.bool_value()) << flag;
    }
  }
}

// The emulator has no revocation endpoint: the fake's stands in.
TEST_F(FirebaseAuthPluginTest, RevocationSendsTheSignedInUsersToken) {
  // Revocation needs a signed-in user, whose ID token "token-uid-r" must be the one sent to the
  // revocation endpoint.
  ASSERT_TRUE(Success(SignIn("uid-r", "r@example.com")));
  firebase::test::HttpReply revoked;
  revoked.body = "{}";
  session_.service().SetReply(FakeAuthService::kRevokeToken, revoked);
  session_.service().ClearRequests();
  EXPECT_EQ(Send(HostChannel("revokeTokenWithAuthorizationCode"),
                 wire::List({App(), wire::String("apple-code")})),
            wire::List({wire::Null()}));
  const auto requests = session_.service().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path,
            FakeAuthService::Path(FakeAuthService::kRevokeToken));
  // The body carries the user's ID token, providerId "apple.com", tokenType "CODE" and the
  // authorization code from the channel as token.
  EXPECT_EQ(BodyMember(requests[0], "idToken"), "token-uid-r");
  EXPECT_EQ(BodyMember(requests[0], "providerId"), "apple.com");
  EXPECT_EQ(BodyMember(requests[0], "tokenType"), "CODE");
  EXPECT_EQ(BodyMember(requests[0], "token"), "apple-code");
}

TEST_F(FirebaseAuthPluginTest, SettingsAreKeptByTheEngine) {
  // The record's five fields land in the Auth's settings in order: app verification disabled for
  // testing, user access group, phone number, SMS code and force-reCAPTCHA flag.
  EXPECT_EQ(
      Send(HostChannel("setSettings"),
           wire::List({App(), wire::Record(134, {wire::Bool(true),
                                                 wire::String("group.example"),
                                                 wire::String("+15555550100"),
                                                 wire::String("123456"),
                                                 wire::Bool(false)})})),
      wire::List({wire::Null()}));
  const firebase::auth::AuthSettings kept = session_.auth()->settings();
  EXPECT_TRUE(kept.app_verification_disabled_for_testing);
  EXPECT_EQ(kept.user_access_group, "group.example");
  EXPECT_EQ(kept.phone_number, "+15555550100");
  EXPECT_EQ(kept.sms_code, "123456");
  EXPECT_EQ(kept.force_recaptcha_flow, false);
  // Settings are kept locally by the engine; storing them sends nothing to the service.
  EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(FirebaseAuthPluginTest, AnAppThatDoesNotExistIsAnsweredNoApp) {
  // The app is looked up before any method-specific work, so host calls, listener registration and
  // user calls all give the same no-app answer naming the missing app.
  const wire::Bytes expected =
      Error("no-app", "No app named 'ghost' is registered.");
  EXPECT_EQ(Send(HostChannel("signOut"), wire::List({App("ghost")})), expected);
  EXPECT_EQ(Send(HostChannel("registerAuthStateListener"),
                 wire::List({App("ghost")})),
            expected);
  EXPECT_EQ(Send(UserChannel("reload"), wire::List({App("ghost")})), expected);
  EXPECT_EQ(
      Send(HostChannel("signInWithEmailAndPassword"),
           wire::List({App("ghost"), wire::String("e"), wire::String("p")})),
      expected);
}

// A string is stored and echoed; an integer or a null is read as the empty string, which is stored
// and echoed instead of producing an argument error.
TEST_F(FirebaseAuthPluginTest, LanguageCodeIsReadLeniently) {
  const std::string channel = HostChannel("setLanguageCode");
  EXPECT_EQ(Send(channel, wire::List({App(), wire::String("fr")})),
            wire::List({wire::String("fr")}));
  EXPECT_EQ(session_.auth()->language_code(), "fr");
  EXPECT_EQ(Send(channel, wire::List({App(), wire::Int32(5)})),
            wire::List({wire::String("")}));
  EXPECT_EQ(session_.auth()->language_code(), "");
  EXPECT_EQ(Send(channel, wire::List({App(), wire::Null()})),
            wire::List({wire::String("")}));
}

// The first call points the engine elsewhere using a 64-bit port; the second points it back to the
// fake with a 32-bit port, so both integer widths are accepted as the port.
TEST_F(FirebaseAuthPluginTest, UseEmulatorTakesA32BitPortAndRefusesBadOnes) {
  const std::string channel = HostChannel("useEmulator");
  // Elsewhere first, then back to the fake service with a 32-bit port.
  EXPECT_EQ(Send(channel, wire::List({App(), wire::String("127.0.0.1"),
                                      wire::Int64(1)})),
            wire::VoidReply());
  EXPECT_EQ(Send(channel, wire::List({App(), wire::String("127.0.0.1"),
                                      wire::Int32(session_.service().port())})),
            wire::VoidReply());
  // One refusal text covers both a bad host and a bad port, and it states that the address in use
  // before the call is kept.
  const wire::Bytes refused = Error(
      "invalid-emulator-address",
      "The emulator host must be a host name, an IPv4 address or a bracketed "
      "IPv6 address and the port 1 to 65535; the previous address is kept.");
  // A host holding path and query characters is refused even with a valid port.
  EXPECT_EQ(Send(channel, wire::List({App(), wire::String("evil.com/x?"),
                                      wire::Int32(80)})),
            refused);
  // A port beyond 65535 (sent as a 64-bit value) is refused too.
  EXPECT_EQ(Send(channel, wire::List({App(), wire::String("127.0.0.1"),
                                      wire::Int64(70000)})),
            refused);
  // The previous address is kept: a sign-in still reaches the fake.
  EXPECT_TRUE(Success(SignIn("u1", "a@example.com")));
  // Only the sign-in contacts the service in this test, so both requests are its own; the emulator
  // changes and the refusals added none.
  EXPECT_EQ(RequestCount(), 2u);
}

TEST_F(FirebaseAuthPluginTest, SignInAnswersTheUserCredential) {
  // A password sign-in through the channel; the answer is decoded into the credential type to
  // check its fields one by one.
  const wire::Bytes reply = SignIn("uid-7", "seven@example.com");
  std::optional<EncodableValue> value = Success(reply);
  ASSERT_TRUE(value) << ::testing::PrintToString(reply);
  std::optional<PigeonUserCredential> credential =
      pigeon::ReadAs<PigeonUserCredential>(*value);
  ASSERT_TRUE(credential);
  ASSERT_NE(credential->user(), nullptr);
  const PigeonUserInfo& info = credential->user()->user_info();
  EXPECT_EQ(info.uid(), "uid-7");
  EXPECT_EQ(info.email(), "seven@example.com");
  // Photo URL and display name arrive as empty strings, while the tenant ID stays absent.
  EXPECT_EQ(info.photo_url(), "");  // never null
  EXPECT_EQ(info.display_name(), "");
  EXPECT_EQ(info.creation_timestamp(), 1700000000000);
  EXPECT_EQ(info.last_sign_in_timestamp(), 1700000001000);
  EXPECT_EQ(info.tenant_id(), std::nullopt);
  ASSERT_EQ(credential->user()->provider_data().size(), 1u);
  // Provider data is a list of plain maps rather than records; the password provider's map has
  // eight entries, among them the verified and anonymous flags.
  const auto& provider =
      std::get<EncodableMap>(credential->user()->provider_data()[0]);
  EXPECT_EQ(provider.at(EncodableValue("providerId")),
            EncodableValue("password"));
  EXPECT_EQ(provider.at(EncodableValue("isEmailVerified")),
            EncodableValue(true));
  EXPECT_EQ(provider.at(EncodableValue("isAnonymous")), EncodableValue(false));
  EXPECT_EQ(provider.size(), 8u);
  // A channel sign-in carries additional user info, not marking a new user and with no
  // authorization code, while the credential position is null.
  ASSERT_NE(credential->additional_user_info(), nullptr);
  EXPECT_FALSE(credential->additional_user_info()->is_new_user());
  EXPECT_EQ(credential->additional_user_info()->authorization_code(),
            std::nullopt);
  EXPECT_EQ(credential->credential(), nullptr);
  // On the wire: three codes, the credential's position null.
  EXPECT_EQ(reply[0], 12);  // the reply list
  EXPECT_EQ(reply[2], 141);
  EXPECT_EQ(reply.back(), 0);
}

TEST_F(FirebaseAuthPluginTest, EngineFailuresCarryTheirCodes) {
  // Each service error is scripted on the password endpoint; the answer's code is the plugin's
  // name for it, and an error with no specific name, such as MISSING_PASSWORD, becomes
  // "unknown-error".
  const struct {
    const char* service_error;
    const char* code;
  } cases[] = {
      {"INVALID_PASSWORD", "wrong-password"},  // 12
      {"MISSING_PASSWORD", "unknown-error"},   // 38
      {"EMAIL_EXISTS", "email-already-in-use"},
  };
  for (const auto& c : cases) {
    session_.service().SetError(FakeAuthService::kVerifyPassword, 400,
                                c.service_error);
    const wire::Bytes reply =
        Send(HostChannel("signInWithEmailAndPassword"),
             wire::List({App(), wire::String("e@x.com"), wire::String("p")}));
    // Errors are decoded with the standard codec because they hold only strings and a null.
    std::unique_ptr<EncodableValue> decoded = DecodeMessage(reply);
    ASSERT_TRUE(decoded);
    const auto& list = std::get<EncodableList>(*decoded);
    ASSERT_EQ(list.size(), 3u) << c.service_error;
    EXPECT_EQ(list[0], EncodableValue(c.code)) << c.service_error;
    // Every failure answer has a non-empty message and null details.
    EXPECT_FALSE(std::get<std::string>(list[1]).empty());
    EXPECT_TRUE(list[2].IsNull());
  }
  // -1: the engine refuses provider flows.
  const wire::Bytes provider =
      wire::Record(139, {wire::String("apple.com"),
                         wire::List({wire::String("email"), wire::Int32(3)}),
                         wire::Map({wire::String("locale"), wire::String("fr"),
                                    wire::String("n"), wire::Int32(1)})});
  std::unique_ptr<EncodableValue> refused = DecodeMessage(
      Send(HostChannel("signInWithProvider"), wire::List({App(), provider})));
  ASSERT_TRUE(refused);
  EXPECT_EQ(std::get<EncodableList>(*refused).at(0),
            EncodableValue("unknown-error"));
}

TEST_F(FirebaseAuthPluginTest, UserOperationsWithoutAUserAnswerAtOnce) {
  // With nobody signed in, every user operation and the revocation answer this at once.
  const wire::Bytes expected =
      Error("no-signed-in-user", "No user is currently signed in.");
  EXPECT_EQ(Send(UserChannel("reload"), wire::List({App()})), expected);
  EXPECT_EQ(
      Send(UserChannel("getIdToken"), wire::List({App(), wire::Bool(true)})),
      expected);
  EXPECT_EQ(Send(UserChannel("delete"), wire::List({App()})), expected);
  EXPECT_EQ(Send(UserChannel("unlink"), wire::List({App(), wire::String("p")})),
            expected);
  // The map is a complete e-mail link credential, so the refusal comes from the missing user and
  // not from a conversion failure.
  EXPECT_EQ(
      Send(UserChannel("linkWithCredential"),
           wire::List(
               {App(),
                wire::Map({wire::String("signInMethod"),
                           wire::String("emailLink"), wire::String("email"),
                           wire::String("a@b.c"), wire::String("emailLink"),
                           wire::String("https://x/"
                                        "?mode=signIn&oobCode=c")})})),
      expected);
  EXPECT_EQ(Send(HostChannel("revokeTokenWithAuthorizationCode"),
                 wire::List({App(), wire::String("code")})),
            expected);
}

// Each credential map: a conversion failure answers [text, "Error", null]
// without asking the engine; the rest reach the engine, which refuses an
// invalid credential (or an e-mail link without a code) or sends an
// assertion (the fake answers it with an error).
enum Outcome {
  // Checks for each outcome: a conversion failure has "Error" as its message and sends nothing;
  // the two engine refusals give their code and send nothing; an assertion reaches exactly one
  // endpoint.
  kConversion,
  kInvalidCredential,
  kInvalidActionCode,
  kAssertion
};

TEST_F(FirebaseAuthPluginTest, CredentialMapsOfEverySignInMethod) {
  // The fake fails every assertion with INVALID_IDP_RESPONSE, which the plugin answers as
  // "invalid-credential"; this is why kAssertion cases expect that code.
  session_.service().SetError(FakeAuthService::kVerifyAssertion, 400,
                              "INVALID_IDP_RESPONSE");
  // The sign-in method key, shared by every map in the table.
  const wire::Bytes method = wire::String("signInMethod");
  const struct {
    const char* what;
    wire::Bytes map;
    Outcome outcome;
    const char* printed;
  } cases[] = {
      {"no sign-in method",
       wire::Map({wire::String("email"), wire::String("e")}), kConversion, ""},
      {"sign-in method not a string", wire::Map({method, wire::Int32(1)}),
       kConversion, ""},
      {"password without secret",
       wire::Map({method, wire::String("password"), wire::String("email"),
                  wire::String("e")}),
       kConversion, ""},
      {"twitter without idToken",
       wire::Map({method, wire::String("twitter.com"),
                  wire::String("accessToken"), wire::String("t"),
                  wire::String("secret"), wire::String("s")}),
       kConversion, ""},
      {"facebook without accessToken",
       wire::Map({method, wire::String("facebook.com"), wire::String("idToken"),
                  wire::String("t")}),
       kConversion, ""},
      {"github without accessToken",
       wire::Map({method, wire::String("github.com")}), kConversion, ""},
      {"oauth without providerId",
       wire::Map({method, wire::String("oauth"), wire::String("idToken"),
                  wire::String("i"), wire::String("accessToken"),
                  wire::String("a")}),
       kConversion, ""},
      {"oauth without nonce and access token",
       wire::Map({method, wire::String("oauth"), wire::String("providerId"),
                  wire::String("apple.com"), wire::String("idToken"),
                  wire::String("i")}),
       kConversion, ""},
      {"emailLink without the link",
       wire::Map({method, wire::String("emailLink"), wire::String("email"),
                  wire::String("e")}),
       kConversion, ""},
      {"emailLink without a code in the link",
       wire::Map({method, wire::String("emailLink"), wire::String("email"),
                  wire::String("e"), wire::String("emailLink"),
                  wire::String("https://example.com/?mode=signIn")}),
       kInvalidActionCode, ""},
      {"apple.com", wire::Map({method, wire::String("apple.com")}),
       kInvalidCredential,
       "Support for an auth provider with identifier 'apple.com' is not "
       "implemented.\n"},
      {"facebook",
       wire::Map({method, wire::String("facebook.com"),
                  wire::String("accessToken"), wire::String("a")}),
       kAssertion, ""},
      {"google with an id token only",
       wire::Map({method, wire::String("google.com"), wire::String("idToken"),
                  wire::String("i")}),
       kAssertion, ""},
      {"twitter",
       wire::Map({method, wire::String("twitter.com"), wire::String("idToken"),
                  wire::String("t"), wire::String("secret"),
                  wire::String("s")}),
       kAssertion, ""},
      {"github",
       wire::Map({method, wire::String("github.com"),
                  wire::String("accessToken"), wire::String("a")}),
       kAssertion, ""},
      {"oauth with nonce",
       wire::Map({method, wire::String("oauth"), wire::String("providerId"),
                  wire::String("apple.com"), wire::String("idToken"),
                  wire::String("i"), wire::String("rawNonce"),
                  wire::String("n")}),
       kAssertion, ""},
      {"oauth with access token",
       wire::Map({method, wire::String("oauth"), wire::String("providerId"),
                  wire::String("apple.com"), wire::String("idToken"),
                  wire::String("i"), wire::String("accessToken"),
                  wire::String("a")}),
       kAssertion, ""},
  };
  // Clearing the log per case makes RequestCount and paths() describe this case alone.
  for (const auto& c : cases) {
    session_.service().ClearRequests();
    ::testing::internal::CaptureStdout();
    const wire::Bytes reply =
        Send(HostChannel("signInWithCredential"), wire::List({App(), c.map}));
    // Standard output must match exactly; only the unsupported "apple.com" method prints a line.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.what;
    std::unique_ptr<EncodableValue> decoded = DecodeMessage(reply);
    ASSERT_TRUE(decoded) << c.what;
    const auto& list = std::get<EncodableList>(*decoded);
    ASSERT_EQ(list.size(), 3u) << c.what;
    switch (c.outcome) {
      case kConversion:
        EXPECT_EQ(list[1], EncodableValue("Error")) << c.what;
        EXPECT_EQ(RequestCount(), 0u) << c.what;
        break;
      case kInvalidCredential:
        EXPECT_EQ(list[0], EncodableValue("invalid-credential")) << c.what;
        EXPECT_EQ(RequestCount(), 0u) << c.what;
        break;
      case kInvalidActionCode:
        EXPECT_EQ(list[0], EncodableValue("invalid-action-code")) << c.what;
        EXPECT_EQ(RequestCount(), 0u) << c.what;
        break;
      case kAssertion:
        EXPECT_EQ(list[0], EncodableValue("invalid-credential")) << c.what;
        // paths() must be exactly one verifyAssertion path: the credential was built and sent
        // once, and nothing else was asked.
        EXPECT_EQ(session_.service().paths(),
                  std::vector<std::string>{
                      FakeAuthService::Path(FakeAuthService::kVerifyAssertion)})
            << c.what;
        break;
    }
    // Whatever the outcome, an error answer carries null details.
    EXPECT_TRUE(list[2].IsNull()) << c.what;
  }
}

// Unlike signInWithEmailAndPassword, a password credential sign-in answers only the user: no
// provider data, no additional user info and no credential.
TEST_F(FirebaseAuthPluginTest, PasswordCredentialSignInAnswersOnlyTheUser) {
  session_.service().ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-c",
                                  "token-c", "c@example.com");
  const wire::Bytes reply = Send(
      HostChannel("signInWithCredential"),
      wire::List(
          {App(),
           wire::Map({wire::String("signInMethod"), wire::String("password"),
                      wire::String("email"), wire::String("c@example.com"),
                      wire::String("secret"), wire::String("s")})}));
  std::optional<EncodableValue> value = Success(reply);
  ASSERT_TRUE(value);
  std::optional<PigeonUserCredential> credential =
      pigeon::ReadAs<PigeonUserCredential>(*value);
  ASSERT_TRUE(credential && credential->user());
  EXPECT_EQ(credential->user()->user_info().uid(), "uid-c");
  // The user has a linked password provider, but none is sent here.
  EXPECT_TRUE(credential->user()->provider_data().empty());
  EXPECT_EQ(credential->additional_user_info(), nullptr);
  EXPECT_EQ(credential->credential(), nullptr);
}

TEST_F(FirebaseAuthPluginTest, ReauthenticationAnswersTheCurrentUserOnly) {
  // The user signed in through SignIn has the password provider linked, which the reauthentication
  // answer reports as one provider entry.
  ASSERT_TRUE(Success(SignIn("uid-a", "a@example.com")));
  const wire::Bytes reply = Send(
      UserChannel("reauthenticateWithCredential"),
      wire::List(
          {App(),
           wire::Map({wire::String("signInMethod"), wire::String("password"),
                      wire::String("email"), wire::String("a@example.com"),
                      wire::String("secret"), wire::String("pw")})}));
  std::optional<EncodableValue> value = Success(reply);
  ASSERT_TRUE(value) << ::testing::PrintToString(reply);
  std::optional<PigeonUserCredential> credential =
      pigeon::ReadAs<PigeonUserCredential>(*value);
  ASSERT_TRUE(credential && credential->user());
  EXPECT_EQ(credential->user()->user_info().uid(), "uid-a");
  EXPECT_EQ(credential->user()->provider_data().size(), 1u);
  EXPECT_EQ(credential->additional_user_info(), nullptr);
  EXPECT_EQ(credential->credential(), nullptr);
}

TEST_F(FirebaseAuthPluginTest, PhoneNumberUpdates) {
  ASSERT_TRUE(Success(SignIn("uid-p", "p@example.com")));
  const std::string channel = UserChannel("updatePhoneNumber");
  ::testing::internal::CaptureStdout();
  // A password credential is refused with an error naming the method, and the engine prints its
  // own unsupported-provider line.
  EXPECT_EQ(
      Send(channel, wire::List({App(), wire::Map({wire::String("signInMethod"),
                                                  wire::String("password")})})),
      wire::ErrorReply("Unsupported sign-in method for phone number update: "
                       "password"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Support for an auth provider with identifier 'password' is not "
            "implemented.\n");
  // A phone credential without an SMS code fails conversion, so the message at index 1 is "Error".
  const wire::Bytes without_code = Send(
      channel, wire::List({App(), wire::Map({wire::String("signInMethod"),
                                             wire::String("phone"),
                                             wire::String("verificationId"),
                                             wire::String("v")})}));
  EXPECT_EQ(std::get<EncodableList>(*DecodeMessage(without_code)).at(1),
            EncodableValue("Error"));
  // Complete: the number goes on the signed-in user, whose details come
  // back.
  session_.service().SetReply(
      FakeAuthService::kSignInWithPhoneNumber,
      Reply(R"({"localId":"uid-p","idToken":"token-p2","expiresIn":"3600"})"));
  session_.service().SetReply(
      FakeAuthService::kGetAccountInfo,
      Reply(R"({"users":[{"localId":"uid-p","phoneNumber":"+15550100"}]})"));
  const wire::Bytes updated = Send(
      channel,
      wire::List(
          {App(),
           wire::Map({wire::String("signInMethod"), wire::String("phone"),
                      wire::String("smsCode"), wire::String("1"),
                      wire::String("verificationId"), wire::String("v")})}));
  std::optional<EncodableValue> details = Success(updated);
  ASSERT_TRUE(details) << ::testing::PrintToString(updated);
  std::optional<PigeonUserDetails> user =
      pigeon::ReadAs<PigeonUserDetails>(*details);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->user_info().phone_number(), "+15550100");
  // The last request the service saw carries "token-p2", the token that the phone update returned.
  EXPECT_EQ(BodyMember(session_.service().requests().back(), "idToken"),
            "token-p2");
}

// --- Phone verification through its event channel (the fake service is
// reached as an emulator: no reCAPTCHA step).

// A PigeonVerifyPhoneNumberRequest.
wire::Bytes PhoneRequest(const std::string& number, int32_t timeout_ms,
                         const wire::Bytes& test_code = wire::Null(),
                         const wire::Bytes& factor = wire::Null()) {
  // Fields in order: number, auto-retrieval timeout in milliseconds, a fixed 64-bit value,
  // optional test code, optional second-factor value and a null.
  return wire::Record(145, {wire::String(number), wire::Int32(timeout_ms),
                            wire::Int64(7), test_code, factor, wire::Null()});
}

// The map of one phone event; an empty map for the stream's end.
EncodableMap PhoneEvent(const wire::Bytes& bytes) {
  // The harness gives empty bytes for the end-of-stream message.
  if (bytes.empty()) return EncodableMap();
  std::optional<Envelope> envelope = DecodeEnvelope(bytes);
  EXPECT_TRUE(envelope && envelope->kind == Envelope::kSuccess);
  if (!envelope) return EncodableMap();
  const auto* map = std::get_if<EncodableMap>(&envelope->value);
  EXPECT_NE(map, nullptr);
  return map != nullptr ? *map : EncodableMap();
}

// A missing key gives the string "<absent>", which never equals a real value or null, so a missing
// entry fails the comparison.
EncodableValue At(const EncodableMap& map, const std::string& key) {
  auto it = map.find(EncodableValue(key));
  return it == map.end() ? EncodableValue("<absent>") : it->second;
}

class PhoneChannelTest : public FirebaseAuthPluginTest {
 protected:
  // The send-code endpoint answers with session "session-1", which the events then carry as
  // verificationId.
  PhoneChannelTest() {
    session_.service().SetReply(FakeAuthService::kSendVerificationCode,
                                Reply(R"({"sessionInfo":"session-1"})"));
  }
  // Asks for a verification; the channel named in the answer.
  std::string Verify(const wire::Bytes& request) {
    // verifyPhoneNumber answers the name of the event channel for this verification, not a result.
    std::optional<EncodableValue> name = Success(
        Send(HostChannel("verifyPhoneNumber"), wire::List({App(), request})));
    EXPECT_TRUE(name);
    return name ? std::get<std::string>(*name) : "";
  }
  // Listens, and gives the events (with the end, an empty map) once
  // `count` have come.
  std::vector<EncodableMap> Events(const std::string& channel, size_t count) {
    std::vector<EncodableMap> events;
    // WaitForSent gives every message sent on the channel once count have arrived, the earlier
    // ones included.
    for (const wire::Bytes& bytes : harness_.WaitForSent(channel, count)) {
      events.push_back(PhoneEvent(bytes));
    }
    return events;
  }
  // The standard method codec's "listen" call; a success envelope means the stream handler
  // accepted it.
  void Listen(const std::string& channel) {
    std::optional<Envelope> listened = DecodeEnvelope(
        harness_.Send(channel, EncodeMethodCall("listen")).bytes);
    ASSERT_TRUE(listened);
    EXPECT_EQ(listened->kind, Envelope::kSuccess);
  }
};

TEST_F(PhoneChannelTest, CodeSentThenTimeoutAndTheStreamEnds) {
  // A 50 ms timeout makes the auto-retrieval timeout event arrive quickly after the code-sent
  // event.
  const std::string channel = Verify(PhoneRequest("+15550100", 50));
  EXPECT_EQ(channel,
            "firebase_auth_plugin/phone/" +
                channel.substr(sizeof("firebase_auth_plugin/phone/") - 1));
  // Registered before the answer; nothing sent before the listen.
  EXPECT_EQ(RequestCount(), 0u);
  Listen(channel);
  std::vector<EncodableMap> events = Events(channel, 3);
  ASSERT_EQ(events.size(), 3u);
  // The order is code sent, then auto-retrieval timeout, then the end; both events carry the
  // session as verificationId, and the resend token is null.
  EXPECT_EQ(events[0],
            (EncodableMap{
                {EncodableValue("name"), EncodableValue("Auth#phoneCodeSent")},
                {EncodableValue("verificationId"), EncodableValue("session-1")},
                {EncodableValue("forceResendingToken"), EncodableValue()}}));
  EXPECT_EQ(
      events[1],
      (EncodableMap{
          {EncodableValue("name"),
           EncodableValue("Auth#phoneCodeAutoRetrievalTimeout")},
          {EncodableValue("verificationId"), EncodableValue("session-1")}}));
  EXPECT_TRUE(events[2].empty()) << "the stream ends";
  EXPECT_EQ(BodyMember(session_.service().requests()[0], "phoneNumber"),
            "+15550100");

  // An ended verification's channel goes with the next verification.
  Verify(PhoneRequest("+15550100", 50));
  EXPECT_TRUE(harness_.Send(channel, EncodeMethodCall("listen")).bytes.empty());
  // Phone verification also checks the app first and answers no-app.
  EXPECT_EQ(Send(HostChannel("verifyPhoneNumber"),
                 wire::List({App("no such app"), PhoneRequest("+1", 5)})),
            Error("no-app", "No app named 'no such app' is registered."));
}

// The testing code: a completed event whose token signs in once.
TEST_F(PhoneChannelTest, ACompletedVerificationsTokenSignsInOnce) {
  // With a test code the verification completes instead of timing out; the 60000 ms timeout keeps
  // the timeout event from coming first.
  const std::string channel =
      Verify(PhoneRequest("+15550100", 60000, wire::String("123456")));
  Listen(channel);
  std::vector<EncodableMap> events = Events(channel, 3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(At(events[1], "name"),
            EncodableValue("Auth#phoneVerificationCompleted"));
  EXPECT_EQ(At(events[1], "smsCode"), EncodableValue("123456"));
  // The completed event's token is a 32-bit integer handle that the credential map below passes
  // back.
  const EncodableValue token = At(events[1], "token");
  ASSERT_TRUE(std::holds_alternative<int32_t>(token));
  EXPECT_TRUE(events[2].empty());

  // Replies for the sign-in that uses the phone credential and for the account lookup that follows
  // it.
  session_.service().SetReply(
      FakeAuthService::kSignInWithPhoneNumber,
      Reply(R"({"localId":"uid-ph","idToken":"token-ph","expiresIn":"3600",)"
            R"("isNewUser":true})"));
  session_.service().SetReply(
      FakeAuthService::kGetAccountInfo,
      Reply(FakeAuthService::AccountInfoBody("uid-ph")));
  // A phone credential built from the completed event's token and SMS code.
  const wire::Bytes credential =
      wire::Map({wire::String("signInMethod"), wire::String("phone"),
                 wire::String("token"), wire::Int32(std::get<int32_t>(token)),
                 wire::String("smsCode"), wire::String("123456")});
  ASSERT_TRUE(Success(Send(HostChannel("signInWithCredential"),
                           wire::List({App(), credential}))));
  const auto requests = session_.service().requests();
  // The next-to-last request carries the session from the verification and the test code.
  EXPECT_EQ(BodyMember(requests[requests.size() - 2], "sessionInfo"),
            "session-1");
  EXPECT_EQ(BodyMember(requests[requests.size() - 2], "code"), "123456");
  // Used: refused, before the engine.
  const size_t sent = RequestCount();
  const wire::Bytes again = Send(HostChannel("signInWithCredential"),
                                 wire::List({App(), credential}));
  EXPECT_EQ(std::get<EncodableList>(*DecodeMessage(again)).at(0),
            EncodableValue("invalid-credential"));
  EXPECT_EQ(RequestCount(), sent);
}

TEST_F(PhoneChannelTest, FailuresAndCancellation) {
  // A second factor: a failed event, its error with the details the
  // interface code reads.
  const std::string refused = Verify(
      PhoneRequest("+15550100", 50, wire::Null(), wire::String("factor-1")));
  Listen(refused);
  std::vector<EncodableMap> events = Events(refused, 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(At(events[0], "name"),
            EncodableValue("Auth#phoneVerificationFailed"));
  const EncodableMap error = std::get<EncodableMap>(At(events[0], "error"));
  EXPECT_EQ(At(error, "code"), EncodableValue("unknown-error"));
  EXPECT_THAT(std::get<std::string>(At(error, "message")),
              HasSubstr("second factor is not supported"));
  // The error's details repeat its code and message.
  const EncodableMap details = std::get<EncodableMap>(At(error, "details"));
  EXPECT_EQ(At(details, "code"), At(error, "code"));
  EXPECT_EQ(At(details, "message"), At(error, "message"));
  EXPECT_TRUE(events[1].empty());
  EXPECT_EQ(RequestCount(), 0u);

  // Cancelled while it waits for the time-out: nothing more is sent.
  const std::string waiting = Verify(PhoneRequest("+15550100", 600000));
  Listen(waiting);
  ASSERT_EQ(Events(waiting, 1).size(), 1u);
  harness_.Send(waiting, EncodeMethodCall("cancel"));
  // Within 200 ms no second event follows the cancel.
  EXPECT_EQ(
      harness_.WaitForSent(waiting, 2, std::chrono::milliseconds(200)).size(),
      1u);
  // A listen after that starts nothing again.
  Listen(waiting);
  // The result includes the earlier code-sent event, so late[1] is a failure event with code
  // "cancelled" and late[2] the end; the count of one request is the single send-code call.
  std::vector<EncodableMap> late = Events(waiting, 3);
  ASSERT_EQ(late.size(), 3u);
  EXPECT_EQ(At(std::get<EncodableMap>(At(late[1], "error")), "code"),
            EncodableValue("cancelled"));
  EXPECT_EQ(RequestCount(), 1u);
}

TEST_F(FirebaseAuthPluginTest, ProfileUpdatesFollowTheChangeFlags) {
  // The sign-in's requests are cleared so that the body checks see only the update.
  ASSERT_TRUE(Success(SignIn("uid-q", "q@example.com")));
  session_.service().ClearRequests();
  firebase::test::HttpReply update;
  update.body = R"({"localId":"uid-q","email":"q@example.com"})";
  session_.service().SetReply(FakeAuthService::kSetAccountInfo, update);
  // The record holds display name "Kept", a null photo, and the two change flags false and true.
  const wire::Bytes reply = Send(
      UserChannel("updateProfile"),
      wire::List(
          {App(), wire::Record(144, {wire::String("Kept"), wire::Null(),
                                     wire::Bool(false), wire::Bool(true)})}));
  ASSERT_TRUE(Success(reply)) << ::testing::PrintToString(reply);
  const std::vector<firebase::test::HttpRequestRecord> requests =
      session_.service().requests();
  ASSERT_FALSE(requests.empty());
  // The display name is left alone; the photo is deleted (flag set, value
  // null: the empty text).
  EXPECT_THAT(requests.back().body, ::testing::Not(HasSubstr("Kept")));
  EXPECT_THAT(requests.back().body, HasSubstr("PHOTO_URL"));
}

// --- Streams.

constexpr char kStateChannel[] =
    "firebase_auth_plugin/auth-state/auth_plugin_app";
constexpr char kTokenChannel[] =
    "firebase_auth_plugin/id-token/auth_plugin_app";

TEST_F(FirebaseAuthPluginTest, StreamsFollowSignInAndSignOut) {
  // Each registration answers the stream's channel name.
  EXPECT_EQ(Send(HostChannel("registerAuthStateListener"), wire::List({App()})),
            wire::List({wire::String(kStateChannel)}));
  EXPECT_EQ(Send(HostChannel("registerIdTokenListener"), wire::List({App()})),
            wire::List({wire::String(kTokenChannel)}));

  // Nobody signed in and the stored user loaded: one null event at once.
  for (const char* channel : {kStateChannel, kTokenChannel}) {
    std::optional<Envelope> listened = DecodeEnvelope(
        harness_.Send(channel, EncodeMethodCall("listen")).bytes);
    ASSERT_TRUE(listened);
    EXPECT_EQ(listened->kind, Envelope::kSuccess);
    std::vector<wire::Bytes> events = harness_.WaitForSent(channel, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(EventUser(events[0]).IsNull());
  }

  ASSERT_TRUE(Success(SignIn("uid-s", "s@example.com")));
  for (const char* channel : {kStateChannel, kTokenChannel}) {
    // After the sign-in each stream holds its earlier null event and a second event carrying the
    // user.
    std::vector<wire::Bytes> events = harness_.WaitForSent(channel, 2);
    ASSERT_EQ(events.size(), 2u) << channel;
    EncodableValue user = EventUser(events[1]);
    ASSERT_FALSE(user.IsNull());
    const auto& parts = std::get<EncodableList>(user);
    ASSERT_EQ(parts.size(), 2u);
    // The PigeonUserInfo field list as a plain list, then the providers.
    EXPECT_EQ(std::get<EncodableList>(parts[0]).size(), 12u);
    EXPECT_EQ(EventUid(user), "uid-s");
    // The providers list holds the single password provider.
    EXPECT_EQ(std::get<EncodableList>(parts[1]).size(), 1u);
  }

  // Cancelled: nothing more on the state stream; the token stream still
  // hears the sign-out.
  EXPECT_EQ(DecodeEnvelope(
                harness_.Send(kStateChannel, EncodeMethodCall("cancel")).bytes)
                ->kind,
            Envelope::kSuccess);
  // A second cancel on the same stream gets an error envelope with code "error".
  std::optional<Envelope> twice = DecodeEnvelope(
      harness_.Send(kStateChannel, EncodeMethodCall("cancel")).bytes);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->kind, Envelope::kError);
  EXPECT_EQ(twice->code, "error");
  EXPECT_EQ(twice->message, "No active stream to cancel");
  EXPECT_EQ(Send(HostChannel("signOut"), wire::List({App()})),
            wire::VoidReply());
  // After the sign-out the token stream has its third event with a null user, while the cancelled
  // state stream stays at two within 50 ms.
  std::vector<wire::Bytes> token_events =
      harness_.WaitForSent(kTokenChannel, 3);
  ASSERT_EQ(token_events.size(), 3u);
  EXPECT_TRUE(EventUser(token_events[2]).IsNull());
  EXPECT_EQ(
      harness_.WaitForSent(kStateChannel, 3, std::chrono::milliseconds(50))
          .size(),
      2u);

  // Listening again: the current state at once.
  harness_.Send(kStateChannel, EncodeMethodCall("listen"));
  std::vector<wire::Bytes> again = harness_.WaitForSent(kStateChannel, 3);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_TRUE(EventUser(again[2]).IsNull());
}

TEST_F(FirebaseAuthPluginTest, RegisteringAgainEndsTheEarlierSubscription) {
  // A listen on the first registration gets its initial null event.
  Send(HostChannel("registerAuthStateListener"), wire::List({App()}));
  harness_.Send(kStateChannel, EncodeMethodCall("listen"));
  ASSERT_EQ(harness_.WaitForSent(kStateChannel, 1).size(), 1u);
  // The new handler replaces the old, which removes its listener.
  Send(HostChannel("registerAuthStateListener"), wire::List({App()}));
  ASSERT_TRUE(Success(SignIn("uid-r", "r@example.com")));
  // The earlier handler's listener is gone and the new one is not listened to, so the sign-in adds
  // no event.
  EXPECT_EQ(
      harness_.WaitForSent(kStateChannel, 2, std::chrono::milliseconds(50))
          .size(),
      1u);
  // The new one is idle until listened to; then it sends the user.
  harness_.Send(kStateChannel, EncodeMethodCall("listen"));
  std::vector<wire::Bytes> events = harness_.WaitForSent(kStateChannel, 2);
  ASSERT_EQ(events.size(), 2u);
  // Once listened, the new handler sends the current user, the one signed in above.
  EXPECT_EQ(EventUid(EventUser(events[1])), "uid-r");
}

// Events leave from the Auth's worker thread while the platform thread
// listens, cancels and finally shuts the engine down; after shutdown
// nothing is sent and nothing is touched that has gone.
TEST_F(FirebaseAuthPluginTest, EventsRaceListenCancelAndShutdown) {
  session_.service().ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-t",
                                  "token-t", "t@example.com");
  Send(HostChannel("registerAuthStateListener"), wire::List({App()}));
  Send(HostChannel("registerIdTokenListener"), wire::List({App()}));
  std::vector<std::shared_ptr<firebase::test::PendingReply>> replies;
  // Twenty async sign-ins, each followed by a listen or cancel on the state stream alternating
  // with i, a listen on the token stream and, when i is 0, 5, 10 or 15, a new token registration.
  for (int i = 0; i < 20; ++i) {
    replies.push_back(harness_.SendAsync(
        HostChannel("signInWithEmailAndPassword"),
        wire::List({App(), wire::String("t@example.com"), wire::String("p")})));
    harness_.Send(kStateChannel, EncodeMethodCall(i % 2 ? "cancel" : "listen"));
    harness_.Send(kTokenChannel, EncodeMethodCall("listen"));
    if (i % 5 == 0) {
      Send(HostChannel("registerIdTokenListener"), wire::List({App()}));
    }
  }
  harness_.ShutDown();
  // Count taken right after shutdown; nothing may be added to it later.
  const size_t sent = harness_.sent().size();
  // Work still queued completes after the shutdown: its answers and events
  // are dropped.
  firebase::test::DrainAuthWorker(session_.auth());
  EXPECT_EQ(harness_.sent().size(), sent);
  EXPECT_EQ(registered_messenger(), nullptr);
}

// The registrar's wrapper (and with it the messenger the sinks were made
// on) goes before the engine's messenger is shut down: the plugin takes
// its event channels off first, so later events go nowhere.
TEST_F(FirebaseAuthPluginTest, PluginGoingFirstTakesItsStreamsAlong) {
  Send(HostChannel("registerAuthStateListener"), wire::List({App()}));
  harness_.Send(kStateChannel, EncodeMethodCall("listen"));
  ASSERT_EQ(harness_.WaitForSent(kStateChannel, 1).size(), 1u);
  // Resets the registrar wrappers; the plugin goes with them and removes its channels, so the
  // registered messenger becomes null.
  flutter::PluginRegistrarManager::GetInstance()->Reset();
  EXPECT_EQ(registered_messenger(), nullptr);
  session_.service().ScriptSignIn(FakeAuthService::kVerifyPassword, "uid-g",
                                  "token-g", "g@example.com");
  // The sign-in is made directly on the Auth, since the plugin's channels are gone, and is waited
  // for before the event count is checked.
  firebase::test::WaitForFuture(
      session_.auth()->SignInWithEmailAndPassword("g@example.com", "p"));
  EXPECT_EQ(
      harness_.WaitForSent(kStateChannel, 2, std::chrono::milliseconds(50))
          .size(),
      1u);
}

// --- The platform thread never waits for the stored user to load.

class LoadingUserTest : public FirebaseAuthPluginTest {
 protected:
  // Signs a user in so it is stored, then recreates the Auth with its load of that user held until
  // ReleaseLoad.
  void SetUp() override {
    FirebaseAuthPluginTest::SetUp();
    // A stored user, and a new Auth whose load of it is held.
    ASSERT_TRUE(Success(SignIn("uid-l", "l@example.com")));
    session_.DeleteAuth();
    session_.CreateAuth(/*hold_load=*/true);
  }

  // Sends on another thread, so that a handler that blocks fails the test
  // instead of hanging it.
  std::shared_ptr<firebase::test::PendingReply> SendWithoutBlocking(
      const std::string& channel, const wire::Bytes& message) {
    // The send runs on a detached thread and is given five seconds; if it has not returned by then
    // the load is released, so the blocked send can finish and result.get() returns.
    std::promise<std::shared_ptr<firebase::test::PendingReply>> sent;
    std::future<std::shared_ptr<firebase::test::PendingReply>> result =
        sent.get_future();
    std::thread([&] {
      sent.set_value(harness_.SendAsync(channel, message));
    }).detach();
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << channel << " blocked while the stored user loaded";
      session_.ReleaseLoad();
    }
    return result.get();
  }
};

TEST_F(LoadingUserTest, UserRequestsGoOnOnceTheLoadEnds) {
  // Both requests are queued while the load is held: neither has an answer until the release.
  auto token = SendWithoutBlocking(UserChannel("getIdToken"),
                                   wire::List({App(), wire::Bool(false)}));
  auto reload = SendWithoutBlocking(UserChannel("reload"), wire::List({App()}));
  EXPECT_FALSE(token->received());
  EXPECT_FALSE(reload->received());
  session_.ReleaseLoad();

  std::optional<EncodableValue> token_value = Success(token->Wait().bytes);
  ASSERT_TRUE(token_value);
  std::optional<PigeonIdTokenResult> result =
      pigeon::ReadAs<PigeonIdTokenResult>(*token_value);
  ASSERT_TRUE(result);
  // The token is the stored one from the earlier sign-in, and the answer's expiration timestamp is
  // absent.
  EXPECT_EQ(result->token(), "token-uid-l");
  EXPECT_EQ(result->expiration_timestamp(), std::nullopt);

  std::optional<EncodableValue> details = Success(reload->Wait().bytes);
  ASSERT_TRUE(details);
  EXPECT_EQ(pigeon::ReadAs<PigeonUserDetails>(*details)->user_info().uid(),
            "uid-l");
}

TEST_F(LoadingUserTest, FirstEventsCarryTheStoredUser) {
  Send(HostChannel("registerAuthStateListener"), wire::List({App()}));
  // The listen is answered while the load is still held, but no event is sent until the load ends.
  auto listened =
      SendWithoutBlocking(kStateChannel, EncodeMethodCall("listen"));
  EXPECT_TRUE(listened->Wait().received);
  EXPECT_TRUE(
      harness_.WaitForSent(kStateChannel, 1, std::chrono::milliseconds(50))
          .empty());
  session_.ReleaseLoad();
  std::vector<wire::Bytes> events = harness_.WaitForSent(kStateChannel, 1);
  ASSERT_EQ(events.size(), 1u);
  // The first event carries the stored user, not a null user.
  EXPECT_EQ(EventUid(EventUser(events[0])), "uid-l");
}

// --- While the stored user loads, requests keep their order.

// One answer in a few words: "ok", "user <uid>" (with " (<display name>)"
// when it has one), "token <token>" or "error <code>".
std::string Describe(const wire::Bytes& reply) {
  // Decoding uses the host API's serializer so the record types below can be read from the answer.
  std::unique_ptr<EncodableValue> value =
      DecodeMessage(reply, &FirebaseAuthHostApiCodecSerializer::GetInstance());
  const auto* list =
      value != nullptr ? std::get_if<EncodableList>(value.get()) : nullptr;
  if (list == nullptr) return "unreadable";
  // Three elements is an error answer; its code follows "error ".
  if (list->size() == 3) {
    const auto* code = std::get_if<std::string>(&(*list)[0]);
    return "error " + (code != nullptr ? *code : std::string("?"));
  }
  if (list->size() != 1) return "unreadable";
  const EncodableValue& answer = (*list)[0];
  auto user = [](const PigeonUserDetails& details) {
    const PigeonUserInfo& info = details.user_info();
    std::string text = "user " + info.uid();
    const std::optional<std::string>& name = info.display_name();
    if (name && !name->empty()) text += " (" + *name + ")";
    return text;
  };
  if (answer.IsNull()) return "ok";
  // The answer types are tried in turn, credential, then details, then token result; a null answer
  // was already described as "ok".
  if (auto credential = pigeon::ReadAs<PigeonUserCredential>(answer)) {
    return credential->user() ? user(*credential->user()) : "no user";
  }
  if (auto details = pigeon::ReadAs<PigeonUserDetails>(answer)) {
    return user(*details);
  }
  if (auto token = pigeon::ReadAs<PigeonIdTokenResult>(answer)) {
    return "token " + token->token().value_or("");
  }
  return "unreadable";
}

// The uid an ID or refresh token of the fake below was made for.
std::string UidOfToken(std::string token) {
  // Strips the 8-character "refresh-" prefix and keeps what precedes the first dot:
  // "refresh-uid-l.stored" gives "uid-l"; a token without a dot is returned whole.
  if (token.rfind("refresh-", 0) == 0) token = token.substr(8);
  return token.substr(0, token.find('.'));
}

std::string EmailOf(const std::string& uid) {
  return uid == "uid-anon" ? "" : uid.substr(4) + "@example.com";
}

// One request as the interface code sends it.
struct Request {
  // Channel name and the encoded argument list.
  std::string channel;
  wire::Bytes message;
};

Request SignInRequest(const std::string& email) {
  return {HostChannel("signInWithEmailAndPassword"),
          wire::List({App(), wire::String(email), wire::String("pw")})};
}
// The first change flag is true and the second false, so only the display name is changed.
Request ProfileRequest(const std::string& display_name) {
  return {UserChannel("updateProfile"),
          wire::List({App(), wire::Record(
                                 144, {wire::String(display_name), wire::Null(),
                                       wire::Bool(true), wire::Bool(false)})})};
}
Request TokenRequest(bool force_refresh) {
  return {UserChannel("getIdToken"),
          wire::List({App(), wire::Bool(force_refresh)})};
}
// A request whose only argument is the app.
Request AppOnlyRequest(const std::string& channel) {
  return {channel, wire::List({App()})};
}

// The stored user L ("uid-l"), whose ID token has expired, and a new Auth
// whose load of it is held. The fake answers as a service with accounts
// does: every reply is about the account whose token the request carries
// (tokens read "<uid>.<how it was made>"), an e-mail sign-in as x@... is
// the account uid-x, and a renewal gives "<uid>.renewed".
class RequestOrderTest : public LoadingUserTest {
 protected:
  // Calls the base fixture's SetUp directly, skipping LoadingUserTest's channel sign-in; the
  // stored user is written by StartWithStoredUser instead.
  void SetUp() override {
    FirebaseAuthPluginTest::SetUp();
    ScriptAccounts();
    StartWithStoredUser();
  }

  // A new Auth, whose load of the stored L is held.
  void StartWithStoredUser() {
    // The earlier Auth is deleted before its stored user is overwritten, and the log is cleared so
    // that ServiceLog sees only the case's requests.
    session_.DeleteAuth();
    firebase::auth::UserData user;
    user.uid = "uid-l";
    user.email = "l@example.com";
    user.provider_id = "Firebase";
    user.id_token = user.access_token = "uid-l.stored";
    user.refresh_token = "refresh-uid-l.stored";
    // An expiration long past means that the first operation needing a token renews it first, so
    // every case's log begins with "renew uid-l".
    user.access_token_expiration_date = 1000;  // Long past.
    user.has_email_password_credential = true;
    firebase::auth::UserInfoData password;
    password.uid = password.email = "l@example.com";
    password.provider_id = "password";
    std::string text;
    // The serialized user is turned into ASCII text before it is saved under the app's identifier
    // and kApp, the form the new Auth loads.
    firebase::app::secure::UserSecureManager::BinaryToAscii(
        firebase::auth::SerializePersistedUser(user, {password}), &text);
    session_.store().Save(session_.app_identifier(), kApp, text);
    session_.service().ClearRequests();
    session_.CreateAuth(/*hold_load=*/true);
  }

  void ScriptAccounts() {
    using firebase::test::HttpReply;
    using firebase::test::HttpRequestRecord;
    FakeAuthService& service = session_.service();
    service.SetHandler(
        FakeAuthService::kVerifyPassword, [](const HttpRequestRecord& request) {
          std::string email = BodyMember(request, "email");
          std::string uid = "uid-" + email.substr(0, 1);
          HttpReply reply;
          reply.body = FakeAuthService::SignInBody(uid, uid + ".signin", email);
          return reply;
        });
    service.SetHandler(
        FakeAuthService::kSignupNewUser, [](const HttpRequestRecord&) {
          HttpReply reply;
          reply.body =
              FakeAuthService::SignInBody("uid-anon", "uid-anon.signin");
          return reply;
        });
    service.SetHandler(
        FakeAuthService::kGetAccountInfo, [](const HttpRequestRecord& request) {
          // The account is the one whose ID token the request carries; the last argument is true
          // only when that account has an e-mail.
          std::string uid = UidOfToken(BodyMember(request, "idToken"));
          HttpReply reply;
          reply.body = FakeAuthService::AccountInfoBody(uid, EmailOf(uid),
                                                        !EmailOf(uid).empty());
          return reply;
        });
    service.SetHandler(
        FakeAuthService::kSetAccountInfo, [](const HttpRequestRecord& request) {
          std::string uid = UidOfToken(BodyMember(request, "idToken"));
          HttpReply reply;
          // The answer echoes the request's displayName, so the name in the answer shows which
          // update reached the account.
          reply.body = "{\"localId\":\"" + uid + "\",\"email\":\"" +
                       EmailOf(uid) + "\",\"displayName\":\"" +
                       BodyMember(request, "displayName") + "\"}";
          return reply;
        });
    firebase::test::HttpReply deleted;
    deleted.body = R"({"kind":"identitytoolkit#DeleteAccountResponse"})";
    service.SetReply(FakeAuthService::kDeleteAccount, deleted);
    service.SetHandler(
        FakeAuthService::kSecureToken, [](const HttpRequestRecord& request) {
          std::string uid = UidOfToken(BodyMember(request, "refreshToken"));
          HttpReply reply;
          reply.body = "{\"id_token\":\"" + uid +
                       ".renewed\",\"refresh_token\":\"refresh-" + uid +
                       ".renewed\",\"expires_in\":\"3600\"}";
          return reply;
        });
  }

  // What the service was asked to do, in order: "renew <uid>",
  // "sign in <email>", "sign up anonymously", "rename <uid> <name>",
  // "delete <uid>" (account look-ups left out).
  std::vector<std::string> ServiceLog() {
    std::vector<std::string> log;
    // Account lookups match no branch and are left out of the log; the uid from idToken is used
    // only by renames and deletes.
    for (const auto& request : session_.service().requests()) {
      const std::string& path = request.path;
      auto is = [&](FakeAuthService::Endpoint endpoint) {
        return path == FakeAuthService::Path(endpoint);
      };
      std::string uid = UidOfToken(BodyMember(request, "idToken"));
      if (is(FakeAuthService::kSecureToken)) {
        log.push_back("renew " +
                      UidOfToken(BodyMember(request, "refreshToken")));
      } else if (is(FakeAuthService::kVerifyPassword)) {
        log.push_back("sign in " + BodyMember(request, "email"));
      } else if (is(FakeAuthService::kSignupNewUser)) {
        log.push_back("sign up anonymously");
      } else if (is(FakeAuthService::kSetAccountInfo)) {
        log.push_back("rename " + uid + " " +
                      BodyMember(request, "displayName"));
      } else if (is(FakeAuthService::kDeleteAccount)) {
        log.push_back("delete " + uid);
      }
    }
    return log;
  }

  // Sends every request back to back while the load is held, then lets
  // the load end; the answers, in the order of the requests.
  std::vector<std::string> SendDuringTheLoad(
      const std::vector<Request>& requests) {
    // All requests are sent before the release, so the order in which the plugin serves them
    // decides the answers.
    std::vector<std::shared_ptr<firebase::test::PendingReply>> pending;
    for (const Request& request : requests) {
      pending.push_back(SendWithoutBlocking(request.channel, request.message));
    }
    session_.ReleaseLoad();
    std::vector<std::string> answers;
    for (const auto& reply : pending) {
      firebase::test::ChannelReply answer = reply->Wait();
      // A reply that never arrived is recorded as "no answer" rather than being decoded.
      answers.push_back(answer.received ? Describe(answer.bytes) : "no answer");
    }
    return answers;
  }
};

// In the burst: "a" renews and renames uid-l; the sign-in makes uid-m current; the forced token
// renews uid-m; after signOut, reload answers no-signed-in-user without a request; the later
// unforced token "uid-l.signin" needs no renewal.
TEST_F(RequestOrderTest, RequestsDuringTheLoadAreServedInOrder) {
  const struct {
    const char* what;
    std::vector<Request> requests;
    std::vector<std::string> answers;
    std::vector<std::string> service_log;
    std::string signed_in;  // Afterwards; empty for nobody.
  } cases[] = {
      {"delete, then a sign-in as M",
       {AppOnlyRequest(UserChannel("delete")), SignInRequest("m@example.com")},
       {"ok", "user uid-m"},
       {"renew uid-l", "delete uid-l", "sign in m@example.com"},
       "uid-m"},
      {"getIdToken, then signOut",
       {TokenRequest(false), AppOnlyRequest(HostChannel("signOut"))},
       {"token uid-l.renewed", "ok"},
       {"renew uid-l"},
       ""},
      {"a profile update, a sign-in as M, a profile update",
       {ProfileRequest("first"), SignInRequest("m@example.com"),
        ProfileRequest("second")},
       {"user uid-l (first)", "user uid-m", "user uid-m (second)"},
       {"renew uid-l", "rename uid-l first", "sign in m@example.com",
        "rename uid-m second"},
       "uid-m"},
      {"a burst of mixed requests",
       {ProfileRequest("a"), SignInRequest("m@example.com"), TokenRequest(true),
        ProfileRequest("b"), AppOnlyRequest(HostChannel("signOut")),
        AppOnlyRequest(UserChannel("reload")),
        AppOnlyRequest(HostChannel("signInAnonymously")), ProfileRequest("c"),
        SignInRequest("l@example.com"), TokenRequest(false),
        AppOnlyRequest(UserChannel("delete")), TokenRequest(false)},
       {"user uid-l (a)", "user uid-m", "token uid-m.renewed", "user uid-m (b)",
        "ok", "error no-signed-in-user", "user uid-anon", "user uid-anon (c)",
        "user uid-l", "token uid-l.signin", "ok", "error no-signed-in-user"},
       {"renew uid-l", "rename uid-l a", "sign in m@example.com", "renew uid-m",
        "rename uid-m b", "sign up anonymously", "rename uid-anon c",
        "sign in l@example.com", "delete uid-l"},
       ""},
  };
  // The first case uses the state made by SetUp; each later case rebuilds the stored user and a
  // held Auth first.
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) StartWithStoredUser();
    first = false;
    EXPECT_EQ(SendDuringTheLoad(c.requests), c.answers);
    EXPECT_EQ(ServiceLog(), c.service_log);
    // The uid is empty when nobody is signed in at the end.
    EXPECT_EQ(session_.UserData().uid, c.signed_in);
  }
}

// A user operation whose user signs out while its request is on the way
// answers no-signed-in-user, never a record of nobody.
TEST_F(FirebaseAuthPluginTest, AUserSignedOutMidOperationIsNoSignedInUser) {
  const struct {
    const char* method;
    wire::Bytes message;
    FakeAuthService::Endpoint held;
    std::string body;
  } cases[] = {
      {"reload", wire::List({App()}), FakeAuthService::kGetAccountInfo,
       FakeAuthService::AccountInfoBody("uid-h", "h@example.com", true)},
      {"updateProfile", ProfileRequest("H").message,
       FakeAuthService::kSetAccountInfo,
       R"({"localId":"uid-h","email":"h@example.com","displayName":"H"})"},
      {"unlink", wire::List({App(), wire::String("password")}),
       FakeAuthService::kSetAccountInfo,
       R"({"localId":"uid-h","email":"h@example.com"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    ASSERT_TRUE(Success(SignIn("uid-h", "h@example.com")));
    // The semaphores are shared so that the handler's copies outlive this pass; arrived shows the
    // request has reached the fake, and go_on holds its reply until after the sign-out.
    auto arrived = std::make_shared<firebase::Semaphore>();
    auto go_on = std::make_shared<firebase::Semaphore>();
    session_.service().SetHandler(
        c.held, [arrived, go_on,
                 body = c.body](const firebase::test::HttpRequestRecord&) {
          arrived->Post();
          go_on->TimedWait(10000);
          firebase::test::HttpReply reply;
          reply.body = body;
          return reply;
        });
    // Sent asynchronously because its answer cannot come until the handler is released.
    auto answer = harness_.SendAsync(UserChannel(c.method), c.message);
    ASSERT_TRUE(arrived->TimedWait(10000));
    EXPECT_EQ(Send(HostChannel("signOut"), wire::List({App()})),
              wire::VoidReply());
    go_on->Post();
    // The service answered for the user, but the user was gone by then, so the answer must be
    // no-signed-in-user.
    EXPECT_EQ(Describe(answer->Wait().bytes), "error no-signed-in-user");
  }
}

// unlink and the provider flows refused by the engine because nobody was
// signed in answer no-signed-in-user even when somebody signs in right
// after the refusal: the engine's own look at the user decides, not a
// second one.
TEST_F(FirebaseAuthPluginTest, RefusalsForWantOfAUserAreDecidedOnce) {
  const wire::Bytes provider = wire::Record(
      139, {wire::String("github.com"), wire::Null(), wire::Null()});
  const struct {
    const char* method;
    wire::Bytes message;
    const char* refusal;  // With somebody signed in.
  } cases[] = {
      {"unlink", wire::List({App(), wire::String("password")}),
       "error no-such-provider"},
      {"linkWithProvider", wire::List({App(), provider}),
       "error unknown-error"},
      {"reauthenticateWithProvider", wire::List({App(), provider}),
       "error unknown-error"},
  };
  // Somebody (with no provider, no token) is signed in and out again as
  // fast as the user-data lock allows; nobody is told.
  firebase::auth::AuthData* data = session_.data();
  std::atomic<bool> done{false};
  std::atomic<uint64_t> flips{0};
  // Sets and clears the user under the lock that guards user data, counting each change in flips.
  std::thread flipper([data, &done, &flips] {
    while (!done) {
      firebase::MutexLock lock(data->future_impl.mutex());
      if (data->user_data != nullptr) {
        data->user_data.reset();
      } else {
        data->user_data = std::make_unique<firebase::auth::UserData>();
        data->user_data->uid = "uid-f";
      }
      ++flips;
    }
  });
  for (const auto& c : cases) {
    for (int i = 0; i < 2000; ++i) {
      // Sent while the flipper is running, not waiting for a processor.
      for (uint64_t seen = flips; flips < seen + 2;) std::this_thread::yield();
      std::string answer = Describe(Send(UserChannel(c.method), c.message));
      // Only the two listed answers are allowed; anything else, such as a user record, fails once
      // and ends that method's loop.
      if (answer != "error no-signed-in-user" && answer != c.refusal) {
        ADD_FAILURE() << c.method << " answered " << answer;
        break;
      }
    }
  }
  done = true;
  flipper.join();
  // Clears whatever the flipper left, under the same lock, once it has stopped.
  firebase::MutexLock lock(data->future_impl.mutex());
  data->user_data.reset();
}

// The engine takes channel names as C text: an app name with a NUL byte
// would give a stream name cut there, which binds another app's stream.
TEST_F(FirebaseAuthPluginTest, AnAppNameWithANulByteGetsNoStream) {
  Send(HostChannel("registerAuthStateListener"), wire::List({App()}));
  harness_.Send(kStateChannel, EncodeMethodCall("listen"));
  ASSERT_EQ(harness_.WaitForSent(kStateChannel, 1).size(), 1u);

  // Appending the NUL as a character keeps it inside the string, so the name equals kApp followed
  // by "\0x"; text cut at the NUL would name this test's own app.
  const std::string cut_name = std::string(kApp) + '\0' + "x";
  firebase::AppOptions options = firebase::test::RequiredAppOptions();
  options.set_api_key("test-key");
  std::unique_ptr<firebase::App> other(
      firebase::App::Create(options, cut_name));
  for (const char* method :
       {"registerAuthStateListener", "registerIdTokenListener"}) {
    // Both listener registrations are refused for that name rather than binding a channel.
    EXPECT_EQ(Send(HostChannel(method), wire::List({App(cut_name)})),
              Error("invalid-app-name",
                    "An app name with a NUL byte cannot name an event "
                    "channel."))
        << method;
  }
  delete firebase::auth::Auth::GetAuth(other.get());  // Before its app.

  // The app's own stream still hears its sign-in.
  ASSERT_TRUE(Success(SignIn("uid-n", "n@example.com")));
  std::vector<wire::Bytes> events = harness_.WaitForSent(kStateChannel, 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(EventUid(EventUser(events[1])), "uid-n");
}

}  // namespace
}  // namespace firebase_auth_windows
