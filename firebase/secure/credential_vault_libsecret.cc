// The vault on the Secret Service (GNOME Keyring, KWallet, KeePassXC, ...)
// through libsecret: one item per credential in the default collection,
// found by its name and type as attributes of this program's own schema,
// with the comment as the item's label.
#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>

#include "firebase/base/log.h"
#include "firebase/secure/credential_vault.h"

namespace firebase {
namespace app {
namespace secure {

namespace {

const char kTargetAttribute[] = "target";
const char kTypeAttribute[] = "type";
const char kContentType[] = "application/octet-stream";
// How often Enumerate searches before it reports the store's error.
constexpr int kSearchAttempts = 5;

const SecretSchema* CredentialSchema() {
  static const SecretSchema schema = {
      .name = "org.marrowstanza.Credential",
      .flags = SECRET_SCHEMA_NONE,
      .attributes = {{kTargetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {kTypeAttribute, SECRET_SCHEMA_ATTRIBUTE_INTEGER}},
  };
  return &schema;
}

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ObjectListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};
typedef std::unique_ptr<GError, GErrorFree> ErrorPtr;
typedef std::unique_ptr<GHashTable, HashTableUnref> AttributesPtr;
typedef std::unique_ptr<SecretValue, SecretValueUnref> ValuePtr;
typedef std::unique_ptr<GList, ObjectListFree> ItemListPtr;
typedef std::unique_ptr<gchar, GFree> TextPtr;

// The attributes that find one credential; the table borrows the name.
AttributesPtr NameAttributes(const std::string& target_name, uint32_t type,
                             std::string* type_text) {
  *type_text = std::to_string(type);
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>(kTargetAttribute),
                      const_cast<char*>(target_name.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>(kTypeAttribute),
                      const_cast<char*>(type_text->c_str()));
  return AttributesPtr(attributes);
}

// Maps a libsecret failure onto the vault's codes. Every sign that the
// session offers no usable Secret Service (no bus, no service on it, no
// reply, a locked collection that was not unlocked) is what
// ERROR_NO_SUCH_LOGON_SESSION means on Windows: the user's credential store
// is not available here and now.
VaultStatus StatusOf(ErrorPtr error, const char* call) {
  LogDebug("Secret Service: %s failed: %s", call, error->message);
  if (error->domain == SECRET_ERROR) {
    switch (error->code) {
      case SECRET_ERROR_NO_SUCH_OBJECT:
        return kVaultErrorNotFound;
      case SECRET_ERROR_IS_LOCKED:
        return kVaultErrorNoLogonSession;
      default:
        return kVaultErrorInternal;
    }
  }
  if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) {
    return kVaultErrorNoLogonSession;
  }
  return kVaultErrorInternal;
}

std::string AttributeOf(GHashTable* attributes, const char* name) {
  const char* value =
      static_cast<const char*>(g_hash_table_lookup(attributes, name));
  return value != nullptr ? value : "";
}

class SecretServiceCredentialVault : public CredentialVault {
 public:
  VaultStatus Read(const std::string& target_name, uint32_t type,
                   std::string* blob) override {
    VaultStatus status = CheckCredentialLimits(target_name);
    if (status != kVaultSuccess) return status;
    std::string type_text;
    AttributesPtr attributes = NameAttributes(target_name, type, &type_text);
    GError* error = nullptr;
    // Unlocks the item if need be, as reading a credential does on Windows.
    ValuePtr value(secret_password_lookupv_binary_sync(
        CredentialSchema(), attributes.get(), nullptr, &error));
    if (error != nullptr) return StatusOf(ErrorPtr(error), "lookup");
    if (value == nullptr) return kVaultErrorNotFound;
    gsize size = 0;
    const gchar* bytes = secret_value_get(value.get(), &size);
    blob->assign(bytes, size);
    return kVaultSuccess;
  }

  VaultStatus Write(const Credential& credential) override {
    VaultStatus status = CheckCredentialLimits(
        credential.target_name, credential.comment, credential.blob.size());
    if (status != kVaultSuccess) return status;
    std::string type_text;
    AttributesPtr attributes =
        NameAttributes(credential.target_name, credential.type, &type_text);
    ValuePtr value(secret_value_new(credential.blob.data(),
                                    static_cast<gssize>(credential.blob.size()),
                                    kContentType));
    GError* error = nullptr;
    // Storing replaces the item whose attributes are the same.
    secret_password_storev_binary_sync(
        CredentialSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
        credential.comment.c_str(), value.get(), nullptr, &error);
    if (error != nullptr) return StatusOf(ErrorPtr(error), "store");
    return kVaultSuccess;
  }

  VaultStatus Delete(const std::string& target_name, uint32_t type) override {
    VaultStatus status = CheckCredentialLimits(target_name);
    if (status != kVaultSuccess) return status;
    std::string type_text;
    AttributesPtr attributes = NameAttributes(target_name, type, &type_text);
    GError* error = nullptr;
    gboolean removed = secret_password_clearv_sync(
        CredentialSchema(), attributes.get(), nullptr, &error);
    if (error != nullptr) return StatusOf(ErrorPtr(error), "clear");
    return removed ? kVaultSuccess : kVaultErrorNotFound;
  }

  VaultStatus Enumerate(const std::string& filter,
                        std::vector<CredentialInfo>* found) override {
    VaultStatus status = CheckCredentialLimits(filter);
    if (status != kVaultSuccess) return status;
    found->clear();
    // The service matches attributes exactly; the prefix is matched here.
    AttributesPtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    ItemListPtr items;
    // A search fails as a whole when an item it found is deleted before
    // it is read (another program, or another app of this one, changing
    // the store): the set changed under it, so search again.
    for (int attempt = 1;; ++attempt) {
      GError* error = nullptr;
      items.reset(
          secret_password_searchv_sync(CredentialSchema(), attributes.get(),
                                       SECRET_SEARCH_ALL, nullptr, &error));
      if (error == nullptr) break;
      if (attempt == kSearchAttempts) {
        return StatusOf(ErrorPtr(error), "search");
      }
      g_error_free(error);
    }
    for (GList* entry = items.get(); entry != nullptr; entry = entry->next) {
      SecretRetrievable* item = SECRET_RETRIEVABLE(entry->data);
      AttributesPtr item_attributes(secret_retrievable_get_attributes(item));
      CredentialInfo info;
      info.target_name = AttributeOf(item_attributes.get(), kTargetAttribute);
      if (!MatchesFilter(info.target_name, filter)) continue;
      info.type = static_cast<uint32_t>(std::strtoul(
          AttributeOf(item_attributes.get(), kTypeAttribute).c_str(), nullptr,
          10));
      TextPtr label(secret_retrievable_get_label(item));
      if (label != nullptr) info.comment = label.get();
      found->push_back(info);
    }
    return found->empty() ? kVaultErrorNotFound : kVaultSuccess;
  }
};

}  // namespace

std::unique_ptr<CredentialVault> CreatePlatformCredentialVault() {
  return std::make_unique<SecretServiceCredentialVault>();
}

}  // namespace secure
}  // namespace app
}  // namespace firebase
