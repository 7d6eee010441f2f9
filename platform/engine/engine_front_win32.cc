// The engine's front on Win32: tasks for the platform thread travel as
// messages posted to a message-only window of that thread, so they run
// inside its DispatchMessageW like any window message; the view is a child
// window that paints the interface program's lines of text.
#include <windows.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine_front.h"

namespace flutter_engine {
namespace {

constexpr wchar_t kTaskWindowClass[] = L"MarrowstanzaEngineTasks";
constexpr wchar_t kViewWindowClass[] = L"MarrowstanzaEngineView";
constexpr UINT kRunTasks = WM_APP + 1;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return wide;
}

void RegisterClassOnce(const wchar_t* name, WNDPROC procedure,
                       HBRUSH background) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  HINSTANCE module = GetModuleHandleW(nullptr);
  if (GetClassInfoExW(module, name, &existing)) return;
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = name;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background;
  RegisterClassW(&window_class);
}

// The text a view shows, kept with its window.
struct ViewText {
  std::vector<std::wstring> lines;
};

// Paints the lines from the top; when they do not all fit, the latest
// ones, so that the newest state is always in sight.
void PaintView(HWND view, const ViewText& text) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(view, &paint);
  RECT client;
  GetClientRect(view, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  const int line_height = metrics.tmHeight + metrics.tmExternalLeading + 2;
  const int margin = 12;
  const LONG usable = client.bottom - 2 * margin;
  size_t fits = line_height > 0 && usable > 0
                    ? static_cast<size_t>(usable / line_height)
                    : 0;
  size_t first = text.lines.size() > fits ? text.lines.size() - fits : 0;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x20, 0x20, 0x20));
  int y = margin;
  for (size_t i = first; i < text.lines.size(); ++i) {
    const std::wstring& line = text.lines[i];
    TextOutW(dc, margin, y, line.c_str(), static_cast<int>(line.size()));
    y += line_height;
  }
  SelectObject(dc, font);
  EndPaint(view, &paint);
}

LRESULT CALLBACK ViewProc(HWND view, UINT message, WPARAM wparam,
                          LPARAM lparam) {
  auto* text =
      reinterpret_cast<ViewText*>(GetWindowLongPtrW(view, GWLP_USERDATA));
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole view.
    case WM_PAINT:
      if (text != nullptr) {
        PaintView(view, *text);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(view, GWLP_USERDATA, 0);
      delete text;
      break;
  }
  return DefWindowProcW(view, message, wparam, lparam);
}

class Win32Front;

LRESULT CALLBACK TaskProc(HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam);

class Win32Front : public EngineFront {
 public:
  Win32Front() {
    RegisterClassOnce(kTaskWindowClass, &TaskProc, nullptr);
    RegisterClassOnce(kViewWindowClass, &ViewProc, nullptr);
    tasks_window_ =
        CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                        nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(tasks_window_, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(this));
    // The view is a child window from the start; until the host adopts it
    // (SetParent) it lives under this hidden parent.
    parking_ =
        CreateWindowExW(0, kViewWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                        nullptr, GetModuleHandleW(nullptr), nullptr);
  }

  ~Win32Front() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.clear();
    }
    SetWindowLongPtrW(tasks_window_, GWLP_USERDATA, 0);
    DestroyWindow(tasks_window_);
    DestroyWindow(parking_);
  }

  void PostToPlatformThread(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    // A message per task, so that a nested message loop (a modal dialog)
    // runs them too; a message that finds the queue empty does nothing.
    PostMessageW(tasks_window_, kRunTasks, 0, 0);
  }

  HWND CreateView(int width, int height) override {
    HWND view = CreateWindowExW(
        0, kViewWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
        width, height, parking_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (view != nullptr) {
      SetWindowLongPtrW(view, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(new ViewText()));
    }
    return view;
  }

  void DestroyView(HWND view) override { DestroyWindow(view); }

  void Present(HWND view, const std::vector<std::string>& lines,
               const std::vector<std::string>& added) override {
    auto* text =
        reinterpret_cast<ViewText*>(GetWindowLongPtrW(view, GWLP_USERDATA));
    if (text != nullptr) {
      text->lines.clear();
      for (const std::string& line : lines) text->lines.push_back(Wide(line));
      InvalidateRect(view, nullptr, FALSE);
    }
    // The same lines on standard output, for logs and consoles.
    for (const std::string& line : added) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  // Runs what is queued now; tasks posted meanwhile have their own message.
  void RunTasks() {
    size_t count;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      count = tasks_.size();
    }
    while (count-- > 0) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  HWND tasks_window_ = nullptr;
  HWND parking_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

LRESULT CALLBACK TaskProc(HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam) {
  if (message == kRunTasks) {
    auto* front =
        reinterpret_cast<Win32Front*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (front != nullptr) front->RunTasks();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::unique_ptr<EngineFront> EngineFront::Create() {
  return std::make_unique<Win32Front>();
}

}  // namespace flutter_engine
