// The top-level window on Win32: a per-monitor DPI aware window of the
// class "FLUTTER_RUNNER_WIN32_WINDOW" that hosts one child (the engine's
// view) and follows the system's light or dark theme in its title bar.
#include <dwmapi.h>
#include <windows.h>

#include <string>

#include "host/win32_window.h"
#include "host/win32_window_imports_win32.h"

namespace {

constexpr const wchar_t kWindowClassName[] = L"FLUTTER_RUNNER_WIN32_WINDOW";

// The theme value: 0 means the user chose dark applications.
constexpr const wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kThemeValue[] = L"AppsUseLightTheme";

// DWMWA_USE_IMMERSIVE_DARK_MODE, which older SDK headers lack.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Objects alive; the class goes when the last one does.
int g_active_window_count = 0;

std::wstring Utf16FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                      static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

int Scale(int logical, double scale_factor) {
  return static_cast<int>(logical * scale_factor);
}

// Non-client DPI scaling (title bar, borders) where the system offers it;
// looked up at run time, as older systems lack the call.
void EnableFullDpiSupportIfAvailable(HWND window) {
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (user32 == nullptr) return;
  using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
  auto enable =
      reinterpret_cast<EnableNonClientDpiScaling>(reinterpret_cast<void*>(
          GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable != nullptr) enable(window);
  FreeLibrary(user32);
}

// The full path of this program's executable, empty if unknown.
std::wstring OwnImagePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                      static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
}

// The full path of the executable of the process that owns `window`.
std::wstring WindowImagePath(HWND window) {
  DWORD process_id = 0;
  if (GetWindowThreadProcessId(window, &process_id) == 0) {
    return std::wstring();
  }
  HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return std::wstring();
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  BOOL ok = QueryFullProcessImageNameW(process, 0, path.data(), &length);
  CloseHandle(process);
  if (!ok) return std::wstring();
  path.resize(length);
  return path;
}

// A file as the file system knows it, whatever path reached it: the same
// executable started through a subst or mapped drive, or a junction, has
// a path of other text but the same volume and file index.
struct FileIdentity {
  DWORD volume_serial = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;

  bool operator==(const FileIdentity&) const = default;
};

bool IdentifyFile(const std::wstring& path, FileIdentity* identity) {
  if (path.empty()) return false;
  HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  BOOL ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!ok) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh,
               info.nFileIndexLow};
  return true;
}

// The window of a running instance: a top-level window of our class with
// this title whose process runs this same executable file. The class name
// is generic, so any program may have registered it; a window of another
// program is never handed our launch.
HWND FindRunningInstance(const std::wstring& title) {
  FileIdentity own;
  if (!IdentifyFile(OwnImagePath(), &own)) return nullptr;
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, kWindowClassName,
                                 title.c_str())) != nullptr) {
    FileIdentity image;
    if (IdentifyFile(WindowImagePath(window), &image) && image == own) {
      return window;
    }
  }
  return nullptr;
}

// Registers the window class on first use and unregisters it when the last
// window object is gone.
class WindowClassRegistrar {
 public:
  static WindowClassRegistrar* GetInstance() {
    static WindowClassRegistrar* instance = new WindowClassRegistrar();
    return instance;
  }

  // The class name, registering the class unless it is registered.
  const wchar_t* GetWindowClass(WNDPROC procedure) {
    if (!class_registered_) {
      WNDCLASSW window_class = {};
      window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      window_class.lpszClassName = kWindowClassName;
      window_class.style = CS_HREDRAW | CS_VREDRAW;
      window_class.cbClsExtra = 0;
      window_class.cbWndExtra = 0;
      window_class.hInstance = GetModuleHandleW(nullptr);
      window_class.hIcon =
          LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(101));
      window_class.hbrBackground = nullptr;
      window_class.lpszMenuName = nullptr;
      window_class.lpfnWndProc = procedure;
      RegisterClassW(&window_class);
      class_registered_ = true;
    }
    return kWindowClassName;
  }

  void UnregisterWindowClass() {
    UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
    class_registered_ = false;
  }

 private:
  WindowClassRegistrar() = default;

  bool class_registered_ = false;
};

}  // namespace

Win32Window::Win32Window() { ++g_active_window_count; }

Win32Window::~Win32Window() {
  --g_active_window_count;
  Destroy();
}

bool Win32Window::ActivateRunningInstance(const std::string& title) {
  HWND window = FindRunningInstance(Utf16FromUtf8(title));
  if (window == nullptr) return false;

  DispatchToProtocolHandler(window);

  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  GetWindowPlacement(window, &placement);
  if (placement.showCmd == SW_SHOWMINIMIZED) {
    ShowWindow(window, SW_RESTORE);
  } else if (placement.showCmd == SW_SHOWMAXIMIZED) {
    ShowWindow(window, SW_SHOWMAXIMIZED);
  } else {
    ShowWindow(window, SW_SHOWNORMAL);
  }
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
               SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
  return true;
}

bool Win32Window::Create(const std::string& title, const Point& origin,
                         const Size& size) {
  if (ActivateRunningInstance(title)) return false;

  Destroy();

  const wchar_t* window_class =
      WindowClassRegistrar::GetInstance()->GetWindowClass(WndProc);

  const POINT target_point = {static_cast<LONG>(origin.x),
                              static_cast<LONG>(origin.y)};
  HMONITOR monitor = MonitorFromPoint(target_point, MONITOR_DEFAULTTONEAREST);
  UINT dpi = FlutterDesktopGetDpiForMonitor(monitor);
  double scale_factor = dpi / 96.0;

  HWND window = CreateWindowExW(
      0, window_class, Utf16FromUtf8(title).c_str(), WS_OVERLAPPEDWINDOW,
      Scale(origin.x, scale_factor), Scale(origin.y, scale_factor),
      Scale(size.width, scale_factor), Scale(size.height, scale_factor),
      nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (window == nullptr) return false;

  UpdateTheme(window);
  return OnCreate();
}

// static
LRESULT CALLBACK Win32Window::WndProc(HWND const window, UINT const message,
                                      WPARAM const wparam,
                                      LPARAM const lparam) noexcept {
  if (message == WM_NCCREATE) {
    auto* create_struct = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(
        window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(create_struct->lpCreateParams));
    auto* that = static_cast<Win32Window*>(create_struct->lpCreateParams);
    EnableFullDpiSupportIfAvailable(window);
    that->window_handle_ = window;
  } else if (Win32Window* that = GetThisFromHandle(window)) {
    return that->MessageHandler(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::MessageHandler(HWND window, UINT const message,
                                    WPARAM const wparam,
                                    LPARAM const lparam) noexcept {
  switch (message) {
    case WM_DESTROY:
      window_handle_ = nullptr;
      Destroy();
      if (quit_on_close_) PostQuitMessage(0);
      return 0;

    case WM_DPICHANGED: {
      auto* suggested = reinterpret_cast<RECT*>(lparam);
      LONG width = suggested->right - suggested->left;
      LONG height = suggested->bottom - suggested->top;
      SetWindowPos(window, nullptr, suggested->left, suggested->top, width,
                   height, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }

    case WM_SIZE: {
      RECT rect = GetClientArea();
      if (child_content_ != nullptr) {
        MoveWindow(child_content_, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, TRUE);
      }
      return 0;
    }

    case WM_ACTIVATE:
      if (child_content_ != nullptr) SetFocus(child_content_);
      return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
      UpdateTheme(window);
      return 0;
  }
  return DefWindowProcW(window_handle_, message, wparam, lparam);
}

void Win32Window::Destroy() {
  OnDestroy();
  if (window_handle_ != nullptr) {
    DestroyWindow(window_handle_);
    window_handle_ = nullptr;
  }
  if (g_active_window_count == 0) {
    WindowClassRegistrar::GetInstance()->UnregisterWindowClass();
  }
}

// static
Win32Window* Win32Window::GetThisFromHandle(HWND const window) noexcept {
  return reinterpret_cast<Win32Window*>(
      GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Win32Window::SetChildContent(HWND content) {
  child_content_ = content;
  SetParent(content, window_handle_);
  RECT frame = GetClientArea();
  MoveWindow(content, frame.left, frame.top, frame.right - frame.left,
             frame.bottom - frame.top, TRUE);
  SetFocus(child_content_);
}

RECT Win32Window::GetClientArea() const {
  RECT frame = {};
  GetClientRect(window_handle_, &frame);
  return frame;
}

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnDestroy() {}

// static
void Win32Window::UpdateTheme(HWND const window) {
  DWORD light_mode = 0;
  DWORD light_mode_size = sizeof(light_mode);
  LSTATUS result =
      RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, RRF_RT_REG_DWORD,
                   nullptr, &light_mode, &light_mode_size);
  if (result != ERROR_SUCCESS) return;
  BOOL enable_dark_mode = light_mode == 0;
  DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &enable_dark_mode,
                        sizeof(enable_dark_mode));
}
