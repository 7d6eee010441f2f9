/*
 * Routes the stored users of Auth into one shared in-memory vault. The constructor installs a
 * factory that builds a UserSecureManager over a UserSecureVaultInternal for the "auth" domain and
 * the given app id, and the destructor removes it. Load and Save build the same kind of store over
 * the same vault, so what a test writes or reads is what Auth sees.
 */
#include "testing/memory_user_store.h"

#include "firebase/auth/user_persistence.h"
#include "firebase/secure/user_secure_manager.h"
#include "firebase/secure/user_secure_vault_internal.h"

namespace firebase {
namespace test {

namespace {

// The factory and Load/Save share this domain; with different ones, test data would land where
// Auth does not look.
constexpr char kDomain[] = "auth";

}  // namespace

MemoryUserStore::MemoryUserStore()
    : vault_(std::make_shared<app::secure::MemoryCredentialVault>()) {
  // The lambda holds its own reference to the vault rather than `this`, so it never points into
  // this object.
  std::shared_ptr<app::secure::MemoryCredentialVault> vault = vault_;
  auth::SetUserSecureManagerFactory([vault](const std::string& app_id) {
    return std::make_unique<app::secure::UserSecureManager>(
        std::make_unique<app::secure::UserSecureVaultInternal>(kDomain, app_id,
                                                               vault));
  });
}

MemoryUserStore::~MemoryUserStore() {
  auth::SetUserSecureManagerFactory(nullptr);
}

std::string MemoryUserStore::Load(const std::string& app_identifier,
                                  const std::string& app_name) {
  app::secure::UserSecureVaultInternal store(kDomain, app_identifier, vault_);
  return store.LoadUserData(app_name);
}

void MemoryUserStore::Save(const std::string& app_identifier,
                           const std::string& app_name,
                           const std::string& text) {
  app::secure::UserSecureVaultInternal store(kDomain, app_identifier, vault_);
  store.SaveUserData(app_name, text);
}

}  // namespace test
}  // namespace firebase
