// Shows one sign-in with a provider through the browser, step by step,
// against a local auth emulator: a loopback OpenID Connect provider (the
// tests' fake, which signs anybody in without a login page) stands in for
// google.com, and headless Chromium stands in for the user's browser.
// Codes, verifiers and tokens are never printed.
//
//   provider_sign_in_demo 127.0.0.1:9099 BROWSER-PROGRAM
#include <cstdio>
#include <memory>
#include <string>

#include "firebase/app/app.h"
#include "firebase/app/app_options.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/emulator_address.h"
#include "firebase/base/log.h"
#include "firebase/futures/future_wait.h"
#include "testing/fake_oauth_provider.h"
#include "testing/provider_sign_in.h"
#include "testing/temp_dir.h"

namespace {

using firebase::auth::Auth;
using firebase::auth::AuthResult;

// Runs one provider sign-in against a local auth emulator and prints each stage under a heading
// from Step. A fake OpenID Connect provider is made first, then a config file naming it (with the
// browser program and a --dom-out page path) is written to a temporary folder, which becomes the
// config prefix before the App is created. Auth is pointed at the emulator and SignInWithProvider
// starts; the page file and the future are then awaited. It ends by printing what the provider saw
// and the result, returning 2 on bad usage and 1 if the config file cannot be opened or the
// sign-in fails.
void Step(const char* text) { std::printf("\n-- %s\n", text); }

}  // namespace

int main(int argc, char** argv) {
  // Exactly two arguments are accepted: the emulator's HOST:PORT and the browser program.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s HOST:PORT BROWSER-PROGRAM\n", argv[0]);
    return 2;
  }
  std::string address = argv[1];
  firebase::SetLogLevel(firebase::kLogLevelWarning);

  Step("1. A loopback OpenID Connect provider stands in for google.com");
  firebase::test::FakeOAuthProvider provider("marrowstanza-desktop-demo");
  provider.set_account("demo-google-user", "ada@example.com");
  std::printf("   issuer %s, client marrowstanza-desktop-demo\n",
              provider.issuer().c_str());

  Step("2. The services configuration file names a client for google.com");
  firebase::test::TempDir folder;
  firebase::test::TempDir pages;
  const std::string page = pages.Join("page.html");
  std::string config = firebase::test::SignInConfig(
      "google.com", provider, {argv[2], "--dom-out=" + page});
  {
    std::FILE* file =
        std::fopen(folder.Join("google-services-desktop.json").c_str(), "wb");
    if (file == nullptr) return 1;
    std::fputs(config.c_str(), file);
    std::fclose(file);
  }
  // The trailing slash makes the prefix name a folder, so the file written above is looked for
  // inside it.
  firebase::AppOptions::SetConfigFilePrefix(folder.path() + "/");
  std::printf("   %s\n", config.c_str());

  firebase::AppOptions options;
  options.set_api_key("fake-api-key");
  options.set_app_id("1:1234:web:abcd");
  options.set_project_id("demo-marrowstanza");
  std::unique_ptr<firebase::App> app(
      firebase::App::Create(options, "provider_demo"));
  std::unique_ptr<Auth> auth(Auth::GetAuth(app.get()));
  size_t colon = address.rfind(':');
  auth->UseEmulator(address.substr(0, colon),
                    firebase::auth::ParsePort(address.substr(colon + 1)));
  // Signing out first makes the run start with no user signed in.
  auth->SignOut();

  Step("3. SignInWithProvider(google.com) returns at once; the browser opens");
  firebase::auth::FederatedOAuthProvider google({"google.com", {}, {}});
  firebase::Future<AuthResult> future = auth->SignInWithProvider(&google);
  std::printf("   future pending: %s\n",
              future.status() == firebase::kFutureStatusPending ? "yes" : "no");

  Step("4. The browser follows the redirects to the loopback listener");
  // The page file is waited for first, then the future for up to 120000 ms.
  std::string dom = firebase::test::WaitForFileText(page, 120);
  firebase::WaitForCompletion(future, 120000);
  // One line per authorization request the provider received; at() throws std::out_of_range if a
  // request lacks any of the four keys.
  for (const auto& query : provider.authorization_requests()) {
    std::printf(
        "   the provider saw: response_type=%s, redirect_uri=%s,\n"
        "   scope=%s, code_challenge_method=%s, state and nonce set: "
        "%s\n",
        query.at("response_type").c_str(), query.at("redirect_uri").c_str(),
        query.at("scope").c_str(), query.at("code_challenge_method").c_str(),
        query.count("state") && query.count("nonce") ? "yes" : "no");
  }
  // Prints from the first <h1> through the end of the first </p>, the + 4 being the length of
  // "</p>"; if either tag is missing, "(nothing)" is printed.
  size_t start = dom.find("<h1>");
  size_t end = dom.find("</p>");
  std::printf("   the browser tab shows: %s\n",
              start != std::string::npos && end != std::string::npos
                  ? dom.substr(start, end + 4 - start).c_str()
                  : "(nothing)");

  Step(
      "5. Code exchanged with the PKCE verifier, ID token checked, "
      "verifyAssertion");
  std::printf("   tokens issued by the provider: %d\n",
              provider.tokens_issued());
  // The result is read only after a zero error code.
  if (future.error() != 0) {
    std::printf("   failed: %d %s\n", future.error(), future.error_message());
    return 1;
  }
  const AuthResult& result = *future.result();
  std::printf("   signed in: uid %s, e-mail %s, provider %s\n",
              result.user.uid().c_str(), result.user.email().c_str(),
              result.additional_user_info.provider_id.c_str());
  for (const auto& info : result.user.provider_data()) {
    std::printf("   linked provider: %s (%s)\n", info.provider_id().c_str(),
                info.email().c_str());
  }
  std::printf("   provider credential handed back: %s\n",
              result.credential.is_valid() ? "yes" : "no");
  auth->SignOut();
  return 0;
}
