#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/engine/headless_window.h"
#include "platform/plugins/window_control.h"

namespace window_control {

namespace {

// Whether `text` is well-formed UTF-8: shortest forms only, no surrogate
// code points, nothing above U+10FFFF (what Windows' strict conversion of
// its wide arguments accepts).
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    unsigned char low = 0x80, high = 0xbf;  // range of the second byte
    if (byte >= 0xc2 && byte <= 0xdf) {
      extra = 1;
    } else if (byte >= 0xe0 && byte <= 0xef) {
      extra = 2;
      if (byte == 0xe0) low = 0xa0;   // overlong
      if (byte == 0xed) high = 0x9f;  // surrogates
    } else if (byte >= 0xf0 && byte <= 0xf4) {
      extra = 3;
      if (byte == 0xf0) low = 0x90;   // overlong
      if (byte == 0xf4) high = 0x8f;  // above U+10FFFF
    } else {
      return false;
    }
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf)) {
        return false;
      }
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

HWND TopLevel(HWND view) { return headless::GetRoot(view); }

void Show(HWND window) {
  headless::ShowWindow(window, SW_SHOW);
  headless::SetForegroundWindow(window);
}

void Focus(HWND window) { headless::SetForegroundWindow(window); }

bool IsVisible(HWND window) { return headless::IsWindowVisible(window); }

void Close(HWND window) { headless::PostMessage(window, WM_CLOSE, 0, 0); }

std::vector<std::string> LaunchArguments() {
  // As the entry point reads them: an argument that is not valid text is
  // handed over as an empty string in its place.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)),
                  std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    std::string_view argument(all.data() + start, end - start);
    arguments.emplace_back(IsUtf8(argument) ? argument : std::string_view());
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

void SendCopyData(HWND window, uintptr_t tag, const std::string& bytes) {
  COPYDATASTRUCT copy{tag, static_cast<uint32_t>(bytes.size()),
                      const_cast<char*>(bytes.data())};
  headless::SendMessage(window, WM_COPYDATA, 0,
                        reinterpret_cast<LPARAM>(&copy));
}

}  // namespace window_control
