/*
 * Extracts the sign-in code from an e-mail link, unwrapping links nested in query parameters.
 */
#include "firebase/auth/email_link.h"

#include "firebase/browser/url_encoding.h"

namespace firebase {
namespace auth {

using browser::QueryParameter;

namespace {

// The link itself and at most two wrappers around it.
constexpr int kMaxWrappers = 2;

}  // namespace

std::optional<std::string> SignInCodeFromLink(std::string_view link) {
  std::string current(link);
  // Round 0 reads the link itself and each later round one nested link, so at most three links are
  // examined; a link wrapped three times runs out of rounds.
  for (int wrappers = 0; wrappers <= kMaxWrappers; ++wrappers) {
    std::optional<std::string> code = QueryParameter(current, "oobCode");
    if (code && !code->empty()) {
      // The mode is checked only on the link that carries the code; a missing or different mode
      // rejects it at once instead of searching deeper.
      if (QueryParameter(current, "mode") != "signIn") return std::nullopt;
      return code;
    }
    // An empty oobCode also lands here; link is preferred over deep_link_id when both are present.
    std::optional<std::string> inner = QueryParameter(current, "link");
    if (!inner) inner = QueryParameter(current, "deep_link_id");
    if (!inner) return std::nullopt;
    current = std::move(*inner);
  }
  return std::nullopt;
}

}  // namespace auth
}  // namespace firebase
