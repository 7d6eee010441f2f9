#ifndef TESTING_MEMORY_USER_STORE_H_
#define TESTING_MEMORY_USER_STORE_H_

#include <memory>
#include <string>

#include "firebase/secure/memory_credential_vault.h"

namespace firebase {
namespace test {

// Keeps the stored users of every Auth created while it lives in one
// in-memory credential vault instead of the operating system's store, so
// that tests never touch a real keyring and can inject store failures.
//
// Thread-safety: the vault is thread-safe; create and destroy the object
// on one thread, outside the life of the Auth objects that use it.
class MemoryUserStore {
 public:
  MemoryUserStore();
  ~MemoryUserStore();

  MemoryUserStore(const MemoryUserStore&) = delete;
  MemoryUserStore& operator=(const MemoryUserStore&) = delete;

  app::secure::MemoryCredentialVault& vault() { return *vault_; }

  // The stored text of `app_name`'s user under `app_identifier` (empty
  // when there is none), and a way to put one there.
  std::string Load(const std::string& app_identifier,
                   const std::string& app_name);
  void Save(const std::string& app_identifier, const std::string& app_name,
            const std::string& text);

 private:
  std::shared_ptr<app::secure::MemoryCredentialVault> vault_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_MEMORY_USER_STORE_H_
