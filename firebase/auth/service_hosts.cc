/*
 * Keeps the process-wide ServiceHosts in a never-destroyed static guarded by one mutex. Each
 * getter copies under the lock, and the setter replaces all three hosts at once, so a reader never
 * sees a partly updated set.
 */
#include "firebase/auth/service_hosts.h"

#include "firebase/base/mutex.h"
#include "firebase/base/no_destructor.h"

namespace firebase {
namespace auth {

namespace {

struct HostSetting {
  Mutex mutex;
  ServiceHosts hosts;
};

HostSetting& Setting() {
  static NoDestructor<HostSetting> setting;
  return *setting;
}

}  // namespace

ServiceHosts GetServiceHosts() {
  MutexLock lock(Setting().mutex);
  return Setting().hosts;
}

std::string GetServiceHost(std::string ServiceHosts::*host) {
  MutexLock lock(Setting().mutex);
  return Setting().hosts.*host;
}

void SetServiceHosts(const ServiceHosts& hosts) {
  MutexLock lock(Setting().mutex);
  Setting().hosts = hosts;
}

}  // namespace auth
}  // namespace firebase
