// The authentication module's app initializer. It is registered, disabled,
// before main runs; this file is linked as an object of its own so that
// the registration is never dropped with an unused archive member.
#include "firebase/app/app_initializer.h"

namespace firebase {
namespace auth {

namespace {

InitResult CreateAuthModule(App* /*app*/) { return kInitResultSuccess; }

void DestroyAuthModule(App* /*app*/) {}

const AppInitializerRegistration g_auth_initializer(AppInitializer{
    "auth", CreateAuthModule, DestroyAuthModule, false});

}  // namespace

}  // namespace auth
}  // namespace firebase
