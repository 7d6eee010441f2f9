#include <windows.h>

#include "firebase/base/thread_owned.h"

namespace firebase {
namespace internal {

// Fiber-local slots, not thread-local ones: only they call back when a
// thread ends (with the value the thread left, on that thread).
const uintptr_t kNoThreadKey = FLS_OUT_OF_INDEXES;

// PFLS_CALLBACK_FUNCTION is void (WINAPI*)(void*); on 64-bit Windows
// WINAPI is the one calling convention, so a deleter fits as it is.
static_assert(sizeof(void*) == 8, "a 32-bit build needs a WINAPI trampoline");

uintptr_t MakeThreadKey(void (*deleter)(void*)) {
  return FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(deleter));
}

void* GetThreadValue(uintptr_t key) {
  if (key == kNoThreadKey) return nullptr;
  return FlsGetValue(static_cast<DWORD>(key));
}

bool SetThreadValue(uintptr_t key, void* value) {
  if (key == kNoThreadKey) return false;
  return FlsSetValue(static_cast<DWORD>(key), value) != 0;
}

}  // namespace internal
}  // namespace firebase
