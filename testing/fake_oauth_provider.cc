/*
 * Implements the fake OpenID Connect provider and the form parser it uses. The constructor
 * registers three handlers on the loopback server: discovery, Authorize and Token. Authorize
 * checks the query, stores a Grant under a fresh one-time code and redirects back. Token consumes
 * that code, checks the client, redirect URI and PKCE verifier, then builds unsigned ID token
 * claims. The scripted fault bends one of these steps, and all shared state is touched under
 * mutex_.
 */
#include "testing/fake_oauth_provider.h"

#include <ctime>

#include "firebase/browser/oauth_crypto.h"
#include "firebase/browser/url_encoding.h"
#include "firebase/util/base64.h"

namespace firebase {
namespace test {

namespace {

// Value of one hex digit, or -1 for any other character.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes form text and turns '+' into a blank: "a+b%2Fc" gives "a b/c". A '%' not
// followed by two hex digits is kept literally.
std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 &&
               Hex(text[i + 2]) >= 0) {
      out.push_back(
          static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Quotes for JSON, escaping only '"' and '\'; control characters pass unchanged.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Builds a JWT with alg none and an empty signature segment; '=' padding is stripped because JWT
// segments use unpadded base64url.
std::string UnsignedJwt(const std::string& claims) {
  std::string header, payload;
  Base64EncodeUrlSafe(R"({"alg":"none","typ":"JWT"})", &header);
  Base64EncodeUrlSafe(claims, &payload);
  while (!header.empty() && header.back() == '=') header.pop_back();
  while (!payload.empty() && payload.back() == '=') payload.pop_back();
  return header + "." + payload + ".";
}

HttpReply Redirect(const std::string& location) {
  HttpReply reply;
  reply.status = 302;
  reply.headers.push_back({"Location", location});
  reply.content_type = "text/html";
  reply.body = "<!doctype html><title>Redirecting</title>";
  return reply;
}

}  // namespace

// Splits on '&', then on the first '='. Empty pairs are skipped, a pair without '=' maps to an
// empty value, and a repeated name keeps its last value: "a=1&&b&a=2" gives a=2 and b="".
std::map<std::string, std::string> ParseFormText(const std::string& text) {
  std::map<std::string, std::string> parameters;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(start, end - start);
    size_t equals = pair.find('=');
    if (!pair.empty()) {
      parameters[Decode(pair.substr(0, equals))] =
          equals == std::string::npos ? "" : Decode(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return parameters;
}

FakeOAuthProvider::FakeOAuthProvider(std::string client_id,
                                     std::string client_secret)
    : client_id_(std::move(client_id)),
      client_secret_(std::move(client_secret)),
      server_(8) {
  server_.SetHandler(
      "GET", "/.well-known/openid-configuration",
      [this](const HttpRequestRecord&) {
        HttpReply reply;
        // Advertises RFC 9207 support, which Authorize honours with an iss parameter unless
        // kNoIssuerInRedirect is set.
        reply.body = "{\"issuer\":" + JsonString(issuer()) +
                     ",\"authorization_endpoint\":" +
                     JsonString(issuer() + "/authorize") +
                     ",\"token_endpoint\":" + JsonString(issuer() + "/token") +
                     ",\"authorization_response_iss_"
                     "parameter_supported\":true}";
        return reply;
      });
  server_.SetHandler("GET", "/authorize", [this](const HttpRequestRecord& r) {
    return Authorize(r);
  });
  server_.SetHandler("POST", "/token",
                     [this](const HttpRequestRecord& r) { return Token(r); });
}

FakeOAuthProvider::~FakeOAuthProvider() = default;

std::string FakeOAuthProvider::issuer() const { return server_.Url(""); }

void FakeOAuthProvider::set_account(const std::string& sub,
                                    const std::string& email) {
  MutexLock lock(mutex_);
  sub_ = sub;
  email_ = email;
}

void FakeOAuthProvider::set_fault(Fault fault) {
  MutexLock lock(mutex_);
  fault_ = fault;
}

std::vector<std::map<std::string, std::string>>
FakeOAuthProvider::authorization_requests() const {
  MutexLock lock(mutex_);
  return authorizations_;
}

std::vector<std::string> FakeOAuthProvider::token_refusals() const {
  MutexLock lock(mutex_);
  return refusals_;
}

int FakeOAuthProvider::tokens_issued() const {
  MutexLock lock(mutex_);
  return tokens_issued_;
}

int FakeOAuthProvider::token_requests() const {
  MutexLock lock(mutex_);
  return token_requests_;
}

void FakeOAuthProvider::set_authorize_hook(
    std::function<void(const std::string&)> hook) {
  MutexLock lock(mutex_);
  authorize_hook_ = std::move(hook);
}

void FakeOAuthProvider::ForwardTo(const FakeOAuthProvider* honest) {
  MutexLock lock(mutex_);
  forward_to_ = honest;
}

HttpReply FakeOAuthProvider::Authorize(const HttpRequestRecord& request) {
  std::map<std::string, std::string> query = ParseFormText(request.query);
  std::function<void(const std::string&)> hook;
  // The lambda holds the lock for all bookkeeping and copies the hook out, so the hook runs
  // unlocked after it returns.
  HttpReply reply = [&]() {
    MutexLock lock(mutex_);
    // Recorded before the lookups below, whose operator[] adds empty entries to `query` for
    // missing names.
    authorizations_.push_back(query);
    // When forwarding, nothing is checked and no code is issued here; the browser goes on to the
    // other provider with the query unchanged.
    if (forward_to_ != nullptr) {
      return Redirect(forward_to_->issuer() + "/authorize?" + request.query);
    }
    const std::string& redirect = query["redirect_uri"];
    // Only the known client, the code flow with S256 PKCE and a loopback http redirect are
    // accepted (rfind at 0 tests for a prefix). Anything else gets a 400 page instead of a
    // redirect.
    if (query["client_id"] != client_id_ || query["response_type"] != "code" ||
        query["code_challenge_method"] != "S256" ||
        (redirect.rfind("http://127.0.0.1:", 0) != 0 &&
         redirect.rfind("http://[::1]:", 0) != 0)) {
      HttpReply refusal;
      refusal.status = 400;
      refusal.content_type = "text/html";
      refusal.body = "<!doctype html><title>Bad authorization request</title>";
      return refusal;
    }
    hook = authorize_hook_;
    std::string state = query["state"];
    std::string back =
        redirect + (redirect.find('?') == std::string::npos ? "?" : "&");
    // RFC 9207: the redirect names who sent it.
    std::string iss = fault_ == Fault::kNoIssuerInRedirect
                          ? std::string()
                          : "&iss=" + browser::PercentEncode(issuer());
    switch (fault_) {
      case Fault::kDenyAccess:
        return Redirect(
            back +
            "error=access_denied&error_description=The+user+said+no&state=" +
            browser::PercentEncode(state) + iss);
      case Fault::kWrongState:
        // A valid code is still issued; only the echoed state differs.
        state = "not-" + state;
        break;
      case Fault::kOtherPath: {
        size_t path = redirect.find('/', sizeof("http://") - 1);
        std::string origin = redirect.substr(0, path);
        return Redirect(origin + "/elsewhere?code=stray&state=" +
                        browser::PercentEncode(state) + iss);
      }
      default:
        break;
    }
    // Codes count up from "code-1" and are unique for this provider's lifetime.
    std::string code = "code-" + std::to_string(++next_code_);
    Grant grant{redirect, query["code_challenge"], query["nonce"], sub_,
                email_};
    // The stored challenge no longer matches the client's verifier, so Token refuses with "wrong
    // code verifier".
    if (fault_ == Fault::kWrongChallenge) grant.challenge = "another-challenge";
    grants_[code] = grant;
    return Redirect(back + "code=" + code +
                    "&state=" + browser::PercentEncode(state) + iss);
  }();
  // Outside the lock: the hook may ask this provider things.
  if (hook) hook(query["redirect_uri"]);
  return reply;
}

// Callers hold mutex_; each reason is logged for token_refusals().
HttpReply FakeOAuthProvider::Refuse(const std::string& why) {
  refusals_.push_back(why);
  HttpReply reply;
  reply.status = 400;
  reply.body =
      "{\"error\":\"invalid_grant\",\"error_description\":" + JsonString(why) +
      "}";
  return reply;
}

HttpReply FakeOAuthProvider::Token(const HttpRequestRecord& request) {
  std::map<std::string, std::string> form = ParseFormText(request.body);
  MutexLock lock(mutex_);
  ++token_requests_;
  // operator[] makes a missing code the empty string, and no grant is stored under that.
  auto grant_it = grants_.find(form["code"]);
  if (form["grant_type"] != "authorization_code" || grant_it == grants_.end()) {
    return Refuse("unknown code");
  }
  // A code is good once.
  Grant grant = grant_it->second;
  // Erased before the remaining checks, so a request that fails any of them still consumes the
  // code, and a retry gets "unknown code".
  grants_.erase(grant_it);
  if (form["client_id"] != client_id_ ||
      form["client_secret"] != client_secret_) {
    return Refuse("wrong client");
  }
  if (form["redirect_uri"] != grant.redirect_uri) {
    return Refuse("wrong redirect URI");
  }
  // The verifier is hashed with S256 and compared with the challenge stored at authorization.
  if (browser::PkceChallengeS256(form["code_verifier"]) != grant.challenge) {
    return Refuse("wrong code verifier");
  }
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  std::string iss = issuer();
  std::string aud = client_id_;
  std::string nonce = grant.nonce;
  int64_t exp = now + 3600;
  // Five seconds before issue, so the sign-in looks recent; kStaleAuthTime moves it an hour back
  // and kNoAuthTime drops the claim.
  std::string auth_time = ",\"auth_time\":" + std::to_string(now - 5);
  // Authorization-phase faults fall to default here and leave the token unchanged.
  switch (fault_) {
    case Fault::kWrongNonce:
      nonce = "another-nonce";
      break;
    case Fault::kWrongAudience:
      aud = "another-client";
      break;
    case Fault::kWrongIssuer:
      iss = "https://issuer.invalid";
      break;
    case Fault::kExpired:
      exp = now - 3600;
      break;
    case Fault::kStaleAuthTime:
      auth_time = ",\"auth_time\":" + std::to_string(now - 3600);
      break;
    case Fault::kNoAuthTime:
      auth_time.clear();
      break;
    default:
      break;
  }
  std::string claims =
      "{\"iss\":" + JsonString(iss) + ",\"aud\":" + JsonString(aud) +
      ",\"sub\":" + JsonString(grant.sub) +
      ",\"email\":" + JsonString(grant.email) +
      ",\"email_verified\":true,\"name\":\"Fake User\"" +
      ",\"nonce\":" + JsonString(nonce) + ",\"iat\":" + std::to_string(now) +
      ",\"exp\":" + std::to_string(exp) + auth_time + "}";
  // Counts only tokens actually issued; the first access token is "fake-access-1".
  ++tokens_issued_;
  HttpReply reply;
  reply.body =
      "{\"access_token\":\"fake-access-" + std::to_string(tokens_issued_) +
      "\",\"token_type\":\"Bearer\",\"expires_in\":3600,\"id_token\":" +
      JsonString(UnsignedJwt(claims)) + "}";
  return reply;
}

}  // namespace test
}  // namespace firebase
