#include <share.h>
#include <windows.h>

#include "firebase/base/file_open.h"

namespace firebase {

std::FILE* OpenFileForSharedReading(const std::string& path) {
  // The narrow C library calls would read the path in the ANSI code page.
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                 static_cast<int>(path.size()), nullptr, 0);
  if (size <= 0) return nullptr;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                      static_cast<int>(path.size()), wide.data(), size);
  return _wfsopen(wide.c_str(), L"rb", _SH_DENYNO);
}

}  // namespace firebase
