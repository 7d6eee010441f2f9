#ifndef FIREBASE_AUTH_SERVICE_HOSTS_H_
#define FIREBASE_AUTH_SERVICE_HOSTS_H_

#include <string>

namespace firebase {
namespace auth {

// The hosts of the three services the engine talks to. They are settings
// of the engine, process-wide, so that a test or a private deployment can
// point every Auth elsewhere; the defaults are the production hosts.
struct ServiceHosts {
  // Identity Toolkit v3 relying-party endpoints.
  std::string relying_party = "www.googleapis.com";
  // Identity Toolkit v1 and v2 accounts endpoints (sign-up with a
  // password, token revocation).
  std::string accounts = "identitytoolkit.googleapis.com";
  // Secure Token service (token refresh).
  std::string secure_token = "securetoken.googleapis.com";
};

// Thread-safety: both may be called from any thread; requests read the
// hosts once, when they are built.
ServiceHosts GetServiceHosts();
// One of the hosts, e.g. GetServiceHost(&ServiceHosts::accounts): what a
// request needs, without copying the other two.
std::string GetServiceHost(std::string ServiceHosts::*host);
void SetServiceHosts(const ServiceHosts& hosts);

}  // namespace auth
}  // namespace firebase

#endif  // FIREBASE_AUTH_SERVICE_HOSTS_H_
