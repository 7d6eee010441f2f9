/*
 * Finds the running executable's folder on Windows: fetches the module path in UTF-16, doubling
 * the buffer until it fits, keeps everything up to the last separator, then converts that prefix
 * to UTF-8. Any failed step returns the empty string.
 */
#include <windows.h>

#include <vector>

#include "firebase/base/executable_dir.h"

namespace firebase {

std::string ExecutableDirectory() {
  // GetModuleFileNameW truncates silently when the buffer is too small:
  // grow until the path fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length = 0;
  for (;;) {
    length = GetModuleFileNameW(nullptr, buffer.data(),
                                static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A result equal to the buffer size means truncation: with 260 slots, a longer path returns
    // 260.
    if (length < buffer.size()) break;
    if (buffer.size() >= 32768) return {};  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
  std::wstring path(buffer.data(), length);
  size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  path.resize(separator + 1);

  // A null output buffer makes this call only measure the UTF-8 size.
  int size = WideCharToMultiByte(CP_UTF8, 0, path.data(),
                                 static_cast<int>(path.size()), nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return {};
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                      utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace firebase
