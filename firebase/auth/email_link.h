#ifndef FIREBASE_AUTH_EMAIL_LINK_H_
#define FIREBASE_AUTH_EMAIL_LINK_H_

#include <optional>
#include <string>
#include <string_view>

namespace firebase {
namespace auth {

// The sign-in code of an e-mail sign-in link: the "oobCode" parameter of
// the link, or of the link nested in its "link" or "deep_link_id"
// parameter (a link may come wrapped once or twice, by a short-link
// service or an app's own URL scheme). The link that carries the code must
// say "mode=signIn". Nothing when no link carries a code, or the one that
// does is for another action.
//
// Thread-safety: a plain function.
std::optional<std::string> SignInCodeFromLink(std::string_view link);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_EMAIL_LINK_H_
