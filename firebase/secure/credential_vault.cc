/*
 * Holds the checks that vault back ends share: the length and NUL-byte limits for names, comments
 * and blobs, and the matching of names against an Enumerate filter.
 */
#include "firebase/secure/credential_vault.h"

#include <string_view>

namespace firebase {
namespace app {
namespace secure {

VaultStatus CheckCredentialLimits(const std::string& target_name,
                                  const std::string& comment,
                                  size_t blob_size) {
  if (target_name.empty() || target_name.size() > kMaxTargetNameLength ||
      target_name.find('\0') != std::string::npos ||
      comment.size() > kMaxCommentLength ||
      comment.find('\0') != std::string::npos ||
      blob_size > kMaxCredentialBlobSize) {
    return kVaultErrorInvalidParameter;
  }
  return kVaultSuccess;
}

bool MatchesFilter(const std::string& target_name, const std::string& filter) {
  if (!filter.empty() && filter.back() == '*') {
    // A trailing "*" turns the rest into a prefix, so a filter of "*" alone matches every name.
    return std::string_view(target_name)
        .starts_with(std::string_view(filter).substr(0, filter.size() - 1));
  }
  return target_name == filter;
}

}  // namespace secure
}  // namespace app
}  // namespace firebase
