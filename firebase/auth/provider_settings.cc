/*
 * Works out the settings for a desktop sign-in through the system browser, for one OAuth or OpenID
 * Connect provider. Settings come from the "desktop_sign_in" JSON section of the first app
 * configuration file that parses, or from given config text. ResolveFromSection merges the
 * provider's entry under "providers" with a built-in endpoint table and with the request's custom
 * parameters and scopes. The result is either a filled ProviderFlowSettings or a refusal that sets
 * an AuthError and a message. Browser step settings come from the section as a whole and are
 * shared by every provider, and ReadDiscoveryDocument checks a fetched discovery document against
 * its issuer.
 */
#include "firebase/auth/provider_settings.h"

#include <algorithm>
#include <map>

#include "firebase/app/app_options.h"
#include "firebase/base/log.h"
#include "firebase/browser/endpoint_url.h"
#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"

namespace firebase {
namespace auth {

using browser::ClassifyEndpoint;
using browser::EndpointKind;
using browser::IsAllowedEndpoint;

namespace {

constexpr char kSectionName[] = "desktop_sign_in";
constexpr char kProviderIdMicrosoft[] = "microsoft.com";

// The providers the engine knows, with their published endpoints.
struct BuiltInProvider {
  const char* id;
  bool openid_connect;
  // Empty for a plain OAuth provider. The Microsoft issuer keeps its "{tenantid}" text literally,
  // because ReplaceAll below substitutes only "{tenant}".
  const char* issuer;
  const char* authorization_endpoint;
  const char* token_endpoint;
  // Space-separated default scopes, split by SplitScopes before they are merged.
  const char* scopes;
};

const BuiltInProvider kBuiltIns[] = {
    {kProviderIdGoogle, true, "https://accounts.google.com",
     "https://accounts.google.com/o/oauth2/v2/auth",
     "https://oauth2.googleapis.com/token", "openid email profile"},
    {kProviderIdMicrosoft, true,
     "https://login.microsoftonline.com/{tenantid}/v2.0",
     "https://login.microsoftonline.com/{tenant}/oauth2/v2.0/authorize",
     "https://login.microsoftonline.com/{tenant}/oauth2/v2.0/token",
     "openid email profile"},
    {kProviderIdGitHub, false, "", "https://github.com/login/oauth/authorize",
     "https://github.com/login/oauth/access_token", "read:user user:email"},
};

// Providers that only redirect to registered https addresses, never to a
// loopback listener.
const char* const kNoLoopbackRedirect[] = {kProviderIdFacebook,
                                           kProviderIdTwitter, "apple.com"};

// Parameters the flow sets itself, and those that would carry the
// answer elsewhere (response_mode) or replace the request by one the flow
// did not make (request, request_uri): a request may not give them.
const char* const kReservedParameters[] = {"response_type",
                                           "redirect_uri",
                                           "state",
                                           "nonce",
                                           "scope",
                                           "code_challenge",
                                           "code_challenge_method",
                                           "client_secret",
                                           "response_mode",
                                           "request",
                                           "request_uri"};

// Paths the listener serves itself.
const char* const kListenerPaths[] = {"/start", "/done"};

// Keeps only the string entries of a JSON array, in order; a null pointer or a non-array value
// gives an empty list.
std::vector<std::string> StringList(const Variant* value) {
  std::vector<std::string> list;
  if (value == nullptr || !value->is_vector()) return list;
  for (const Variant& entry : value->vector()) {
    if (entry.is_string()) list.push_back(entry.string_value());
  }
  return list;
}

// The section of a configuration's JSON text; null (Variant) when there
// is none.
Variant SectionOf(const Variant& config) {
  const Variant* section = JsonMember(config, kSectionName);
  return section != nullptr && section->is_map() ? *section : Variant();
}

// The section of the first configuration file that holds JSON.
Variant ReadSection() {
  // The order of ConfigFilePaths decides which file is used. Unreadable files are skipped, but the
  // first file whose text parses to an object wins even if it has no section, and later files are
  // then not consulted.
  for (const std::string& path : AppOptions::ConfigFilePaths()) {
    std::string text;
    if (!AppOptions::ReadConfigFile(path, &text)) continue;
    Variant config = JsonToVariant(text.c_str());
    if (config.is_map()) return SectionOf(config);
  }
  return Variant();
}

// A max_age value: decimal seconds, at most nine digits; -1 otherwise.
int64_t ParseMaxAge(const std::string& text) {
  // Nine digits at most caps the value at 999999999, so the sum cannot overflow. "3600" gives 3600
  // and "007" gives 7, while "", "-5" and "1e3" give -1.
  if (text.empty() || text.size() > 9) return -1;
  int64_t seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds;
}

// Appends in order and skips empty and repeated scopes, so a scope keeps the position of its first
// source.
void AddScopes(const std::vector<std::string>& scopes,
               std::vector<std::string>* into) {
  for (const std::string& scope : scopes) {
    if (!scope.empty() &&
        std::find(into->begin(), into->end(), scope) == into->end()) {
      into->push_back(scope);
    }
  }
}

// Splits on single spaces, and runs of spaces add no empty words, so "openid  email" gives two
// scopes. The text must be NUL-terminated.
std::vector<std::string> SplitScopes(const char* text) {
  std::vector<std::string> scopes;
  std::string word;
  for (const char* c = text;; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!word.empty()) scopes.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word.push_back(*c);
    }
  }
  return scopes;
}

// A tenant name as it may stand in a URL path.
bool IsPlainTenant(const std::string& tenant) {
  // Allows only letters, digits, '-' and '.', so the tenant cannot add '/', '?' or '#' to the
  // endpoint paths it is substituted into.
  if (tenant.empty()) return false;
  for (char c : tenant) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                 (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
    if (!plain) return false;
  }
  return true;
}

void ReplaceAll(std::string* text, const std::string& what,
                const std::string& with) {
  size_t at = 0;
  while ((at = text->find(what, at)) != std::string::npos) {
    text->replace(at, what.size(), with);
    // Moving past the inserted text keeps a replacement that contains `what` from being matched
    // again.
    at += with.size();
  }
}

BrowserStepSettings BrowserStepSettingsOf(const Variant& section) {
  BrowserStepSettings settings;
  settings.browser = StringList(JsonMember(section, "browser"));
  const Variant* timeout = JsonMember(section, "timeout_seconds");
  if (timeout != nullptr && timeout->is_numeric()) {
    double seconds = timeout->is_int64()
                         ? static_cast<double>(timeout->int64_value())
                         : timeout->double_value();
    // Only values in (0, 86400] seconds are taken, so 2.5 becomes 2500 ms. Zero, negative, too
    // large or non-numeric values keep the default.
    if (seconds > 0 && seconds <= 86400) {
      settings.timeout_ms = static_cast<int64_t>(seconds * 1000);
    }
  }
  std::string title = JsonStringMember(section, "title");
  if (!title.empty()) settings.title = title;
  return settings;
}

// Fills both outputs and returns kRefused, so each refusal in ResolveFromSection is a single
// return.
ProviderSettingsOutcome Refuse(AuthError code, std::string text,
                               AuthError* error, std::string* message) {
  *error = code;
  *message = std::move(text);
  return ProviderSettingsOutcome::kRefused;
}

}  // namespace

DiscoveryRead ReadDiscoveryDocument(std::string_view text,
                                    const std::string& issuer,
                                    DiscoveryDocument* document) {
  // The document is only written on kRead, and every other outcome leaves it untouched.
  Variant parsed = JsonToVariant(std::string(text).c_str());
  if (!parsed.is_map()) return DiscoveryRead::kUnreadable;
  // The document must speak for the issuer it was fetched from.
  if (JsonStringMember(parsed, "issuer") != issuer) {
    return DiscoveryRead::kOtherIssuer;
  }
  // A remote issuer may not send the flow to loopback http endpoints; only an issuer that is
  // itself loopback http may.
  const bool issuer_is_local =
      ClassifyEndpoint(issuer) == EndpointKind::kLoopbackHttp;
  DiscoveryDocument read;
  read.authorization_endpoint =
      JsonStringMember(parsed, "authorization_endpoint");
  read.token_endpoint = JsonStringMember(parsed, "token_endpoint");
  for (const std::string* endpoint :
       {&read.authorization_endpoint, &read.token_endpoint}) {
    EndpointKind kind = ClassifyEndpoint(*endpoint);
    if (kind == EndpointKind::kRefused ||
        (kind == EndpointKind::kLoopbackHttp && !issuer_is_local)) {
      return DiscoveryRead::kNoEndpoints;
    }
  }
  const Variant* iss_supported =
      JsonMember(parsed, "authorization_response_iss_parameter_supported");
  // Only a JSON true counts, so a string "true" leaves the flag false.
  read.issuer_in_callback = iss_supported != nullptr &&
                            iss_supported->is_bool() &&
                            iss_supported->bool_value();
  *document = std::move(read);
  return DiscoveryRead::kRead;
}

namespace {

// kNotConfigured returns before any output is touched. Once the client is known, settings is reset
// and filled step by step, so on a refusal it may hold partial values.
ProviderSettingsOutcome ResolveFromSection(
    const Variant& section,
    const FederatedOAuthProvider::ProviderData& provider,
    ProviderFlowSettings* settings, AuthError* error, std::string* message) {
  const std::string& id = provider.provider_id;
  const Variant* providers = JsonMember(section, "providers");
  const Variant* entry_value =
      providers != nullptr ? JsonMember(*providers, id.c_str()) : nullptr;
  // A missing or non-object entry is treated as no entry, so only the request's parameters and the
  // built-in table can then supply values.
  const Variant entry = entry_value != nullptr && entry_value->is_map()
                            ? *entry_value
                            : Variant();

  std::string configured_client = JsonStringMember(entry, "client_id");
  std::string requested_client;
  auto client_parameter = provider.custom_parameters.find("client_id");
  if (client_parameter != provider.custom_parameters.end()) {
    requested_client = client_parameter->second;
  }
  // A client id is needed from either the configuration or a "client_id" custom parameter.
  if (configured_client.empty() && requested_client.empty()) {
    return ProviderSettingsOutcome::kNotConfigured;
  }

  *settings = ProviderFlowSettings();
  settings->provider_id = id;
  // The requested client overrides the configured one. With "A" configured and "B" requested, B is
  // used without a secret; requesting "A" keeps the secret.
  settings->client_id =
      requested_client.empty() ? configured_client : requested_client;
  // A secret belongs to the configured client only.
  if (settings->client_id == configured_client) {
    settings->client_secret = JsonStringMember(entry, "client_secret");
  }

  // This check comes after the client check, so an unconfigured provider of this kind reports
  // kNotConfigured rather than a refusal.
  for (const char* blocked : kNoLoopbackRedirect) {
    if (id == blocked) {
      return Refuse(kAuthErrorApiNotAvailable,
                    "The provider " + id +
                        " cannot redirect to a loopback address, so signing "
                        "in with it through the system browser is not "
                        "supported on desktop.",
                    error, message);
    }
  }

  const BuiltInProvider* built_in = nullptr;
  for (const BuiltInProvider& candidate : kBuiltIns) {
    if (id == candidate.id) built_in = &candidate;
  }

  std::string tenant = JsonStringMember(entry, "tenant");
  std::map<std::string, std::string> parameters(
      provider.custom_parameters.begin(), provider.custom_parameters.end());
  // client_id is already in settings->client_id, so it is removed from the parameters passed
  // along.
  parameters.erase("client_id");
  // For Microsoft, a "tenant" request parameter overrides the configured tenant and is not
  // forwarded. Without either, "common" is used. "contoso.example" passes, and "a/b" is refused.
  if (id == kProviderIdMicrosoft) {
    auto requested_tenant = parameters.find("tenant");
    if (requested_tenant != parameters.end()) {
      tenant = requested_tenant->second;
      parameters.erase(requested_tenant);
    }
    if (tenant.empty()) tenant = "common";
    if (!IsPlainTenant(tenant)) {
      return Refuse(kAuthErrorInvalidProviderId,
                    "The tenant given for " + id + " is not a tenant name.",
                    error, message);
    }
  }
  // Runs after client_id and tenant are removed, so only keys still meant to be forwarded are
  // checked.
  for (const char* reserved : kReservedParameters) {
    if (parameters.count(reserved) != 0) {
      return Refuse(kAuthErrorFailure,
                    std::string("The custom parameter '") + reserved +
                        "' is set by the sign-in itself and cannot be given.",
                    error, message);
    }
  }
  // max_age stays in the forwarded parameters and is also stored as a number.
  auto max_age = parameters.find("max_age");
  if (max_age != parameters.end()) {
    settings->max_age_seconds = ParseMaxAge(max_age->second);
    if (settings->max_age_seconds < 0) {
      return Refuse(kAuthErrorFailure,
                    "The custom parameter 'max_age' is not a number of "
                    "seconds.",
                    error, message);
    }
  }
  // Copying from the std::map leaves the parameters sorted by key.
  for (const auto& parameter : parameters) {
    settings->parameters.push_back(parameter);
  }

  std::string issuer = JsonStringMember(entry, "issuer");
  std::string authorization = JsonStringMember(entry, "authorization_endpoint");
  std::string token = JsonStringMember(entry, "token_endpoint");
  // The built-in endpoints apply only when the entry gives no issuer and no endpoints; any one of
  // them makes the entry define the provider by itself.
  if (built_in != nullptr && issuer.empty() && authorization.empty() &&
      token.empty()) {
    // The provider's published endpoints.
    settings->openid_connect = built_in->openid_connect;
    authorization = built_in->authorization_endpoint;
    token = built_in->token_endpoint;
    ReplaceAll(&authorization, "{tenant}", tenant);
    ReplaceAll(&token, "{tenant}", tenant);
    if (built_in->openid_connect) {
      settings->issuers.push_back(built_in->issuer);
      // Google's tokens may name the issuer without the scheme.
      if (id == kProviderIdGoogle) {
        settings->issuers.push_back("accounts.google.com");
      }
      settings->microsoft_tenant_issuer = id == kProviderIdMicrosoft;
    }
  } else if (!issuer.empty()) {
    // OpenID Connect by issuer; endpoints not given come from discovery.
    settings->openid_connect = true;
    settings->issuers.push_back(issuer);
    // Discovery is used only when an endpoint is missing, so only then must the issuer pass
    // IsAllowedEndpoint.
    if (authorization.empty() || token.empty()) {
      settings->discovery_issuer = issuer;
      if (!IsAllowedEndpoint(issuer)) {
        return Refuse(
            kAuthErrorInvalidProviderId,
            "The issuer configured for " + id + " is not an https address.",
            error, message);
      }
    }
  } else if (authorization.empty() || token.empty()) {
    return Refuse(
        kAuthErrorInvalidProviderId,
        "No issuer or endpoints are configured for the provider " + id + ".",
        error, message);
  }
  // Covers configured endpoints and built-in ones after tenant substitution; an empty one is
  // skipped because discovery is to supply it.
  for (const std::string* endpoint : {&authorization, &token}) {
    if (!endpoint->empty() && !IsAllowedEndpoint(*endpoint)) {
      return Refuse(
          kAuthErrorInvalidProviderId,
          "An endpoint configured for " + id + " is not an https address.",
          error, message);
    }
  }
  settings->authorization_endpoint = authorization;
  settings->token_endpoint = token;

  // Scope order is built-in defaults, then "openid", then configured, then requested. For Google,
  // a request for "email drive" gives "openid email profile drive".
  if (built_in != nullptr)
    AddScopes(SplitScopes(built_in->scopes), &settings->scopes);
  if (settings->openid_connect) AddScopes({"openid"}, &settings->scopes);
  AddScopes(StringList(JsonMember(entry, "scopes")), &settings->scopes);
  AddScopes(provider.scopes, &settings->scopes);

  // The browser, timeout and title come from the whole section and apply to every provider alike.
  BrowserStepSettings step = BrowserStepSettingsOf(section);
  settings->browser = std::move(step.browser);
  settings->timeout_ms = step.timeout_ms;
  settings->title = std::move(step.title);
  std::string path = JsonStringMember(entry, "redirect_path");
  if (!path.empty()) {
    bool taken = false;
    // The path may not be one the listener already serves. It must start with '/' and hold none of
    // '?', '#', '%' or a space, so "/callback" is accepted and "/cb?x" is refused.
    for (const char* own : kListenerPaths) taken |= path == own;
    if (path[0] != '/' || path.find_first_of("?#% ") != std::string::npos ||
        taken) {
      return Refuse(
          kAuthErrorInvalidProviderId,
          "The redirect path configured for " + id + " is not a plain path.",
          error, message);
    }
    settings->redirect_path = path;
  }
  return ProviderSettingsOutcome::kReady;
}

}  // namespace

BrowserStepSettings ResolveBrowserStepSettings() {
  return BrowserStepSettingsOf(ReadSection());
}

ProviderSettingsOutcome ResolveProviderSettings(
    const FederatedOAuthProvider::ProviderData& provider,
    ProviderFlowSettings* settings, AuthError* error, std::string* message) {
  // Reads the configuration files again on each call.
  return ResolveFromSection(ReadSection(), provider, settings, error, message);
}

ProviderSettingsOutcome ResolveProviderSettingsFromConfig(
    std::string_view config_text,
    const FederatedOAuthProvider::ProviderData& provider,
    ProviderFlowSettings* settings, AuthError* error, std::string* message) {
  // Text that is not a JSON object gives a null section, so only a requested client_id can then
  // lead past kNotConfigured.
  Variant config = JsonToVariant(std::string(config_text).c_str());
  return ResolveFromSection(config.is_map() ? SectionOf(config) : Variant(),
                            provider, settings, error, message);
}

}  // namespace auth
}  // namespace firebase
