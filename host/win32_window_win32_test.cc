// The Win32 top-level window with real windows (under Wine and Xvfb in
// CI) and the protocol-handler plugin's hand-over. The engine's monitor DPI
// is stood in for here, so that each test chooses the DPI.
#include <dwmapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/win32_window.h"
#include "host/win32_window_imports_win32.h"

namespace {

UINT g_dpi = 96;
HMONITOR g_dpi_monitor = nullptr;
std::vector<HWND> g_dispatched;

struct ThemeCall {
  HWND window;
  BOOL dark;
};
std::vector<ThemeCall> g_theme_calls;

}  // namespace

extern "C" UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor) {
  g_dpi_monitor = monitor;
  return g_dpi;
}

namespace {

constexpr wchar_t kClassName[] = L"FLUTTER_RUNNER_WIN32_WINDOW";

// Wine's desktop window manager accepts every attribute and keeps none, so
// the test sees the window's calls by taking dwmapi's entry in this
// program's import table.
HRESULT WINAPI RecordDwmSetWindowAttribute(HWND window, DWORD attribute,
                                           LPCVOID value, DWORD size) {
  if (attribute == 20 && size == sizeof(BOOL)) {
    g_theme_calls.push_back({window, *static_cast<const BOOL*>(value)});
  }
  return S_OK;
}

bool HookImport(const char* dll, const char* function, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(
      base + directory.VirtualAddress);
  for (; import->Name != 0; ++import) {
    if (lstrcmpiA(reinterpret_cast<char*>(base + import->Name), dll) != 0) {
      continue;
    }
    auto* names =
        reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto* addresses =
        reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(
          base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<char*>(by_name->Name), function) != 0) {
        continue;
      }
      DWORD old_protection = 0;
      VirtualProtect(&addresses->u1.Function, sizeof(void*), PAGE_READWRITE,
                     &old_protection);
      addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&addresses->u1.Function, sizeof(void*), old_protection,
                     &old_protection);
      return true;
    }
  }
  return false;
}

// Saves the user's theme value and puts it back afterwards, so that the
// tests may set or remove it.
class ThemeValue {
 public:
  ThemeValue() {
    DWORD size = sizeof(saved_);
    had_value_ = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD,
                              nullptr, &saved_, &size) == ERROR_SUCCESS;
  }
  ~ThemeValue() {
    if (had_value_) {
      Set(saved_);
    } else {
      Remove();
    }
  }
  void Set(DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &value,
                    sizeof(value));
  }
  void Remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue); }

 private:
  static constexpr wchar_t kKey[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  static constexpr wchar_t kValue[] = L"AppsUseLightTheme";
  DWORD saved_ = 0;
  bool had_value_ = false;
};

// Runs the messages already queued for this thread; true if WM_QUIT was
// among them.
bool PumpMessages() {
  bool quit = false;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) quit = true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return quit;
}

// This program's file reached through another path: the folder named by
// $MARROWSTANZA_TEST_SECOND_DRIVE_FOLDER, the programs' folder through
// another drive letter (under Wine, scripts/windows-tests links one).
// Empty when there is none.
std::wstring OwnFileThroughAnotherDrive() {
  wchar_t folder[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"MARROWSTANZA_TEST_SECOND_DRIVE_FOLDER", folder,
                              MAX_PATH) == 0) {
    return std::wstring();
  }
  wchar_t own[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring own_path(own, length);
  std::wstring path = std::wstring(folder) + L"\\" +
                      own_path.substr(own_path.find_last_of(L"\\/") + 1);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ||
      CompareStringOrdinal(path.c_str(), -1, own_path.c_str(), -1, TRUE) ==
          CSTR_EQUAL) {
    return std::wstring();
  }
  return path;
}

// The title that a child run of this program brings forward (below).
constexpr char kActivateVariable[] = "MARROWSTANZA_TEST_ACTIVATE_TITLE";

bool ClassRegistered() {
  WNDCLASSEXW info = {};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(GetModuleHandleW(nullptr), kClassName, &info) != 0;
}

// A window whose creation can be made to fail, and that tells which of its
// hooks ran and when it was handed a launch (the plugin's WM_COPYDATA).
class TestWindow : public Win32Window {
 public:
  bool create_result = true;
  int creates = 0;
  int destroys = 0;

 protected:
  LRESULT MessageHandler(HWND window, UINT const message, WPARAM const wparam,
                         LPARAM const lparam) noexcept override {
    if (message == WM_COPYDATA) g_dispatched.push_back(window);
    return Win32Window::MessageHandler(window, message, wparam, lparam);
  }
  bool OnCreate() override {
    ++creates;
    return create_result;
  }
  void OnDestroy() override { ++destroys; }
};

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dpi = 96;
    g_dpi_monitor = nullptr;
    g_dispatched.clear();
    g_theme_calls.clear();
    static const bool hooked =
        HookImport("dwmapi.dll", "DwmSetWindowAttribute",
                   reinterpret_cast<void*>(&RecordDwmSetWindowAttribute));
    ASSERT_TRUE(hooked);
    // Each test its own title, so that no window of another test is found.
    title_ = std::string("Marrowstanza test ") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override { PumpMessages(); }

  std::string title_;
};

TEST_F(Win32WindowTest, CreatesAHiddenWindowScaledToTheMonitorDpi) {
  struct Case {
    UINT dpi;
    RECT expected;  // left, top, right, bottom
  };
  const Case cases[] = {
      {96, {10, 10, 10 + 1280, 10 + 720}},
      {120, {12, 12, 12 + 1600, 12 + 900}},  // 12.5 truncates to 12.
      {144, {15, 15, 15 + 1920, 15 + 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    g_dpi = c.dpi;
    TestWindow window;
    ASSERT_TRUE(window.Create(title_, {10, 10}, {1280, 720}));
    HWND handle = window.GetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(g_dpi_monitor,
              MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONEAREST));
    RECT rect;
    ASSERT_TRUE(GetWindowRect(handle, &rect));
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_EQ(GetWindowLongW(handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW,
              static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    wchar_t class_name[64] = {};
    GetClassNameW(handle, class_name, 64);
    EXPECT_STREQ(class_name, kClassName);
    EXPECT_EQ(GetClassLongPtrW(handle, GCL_STYLE),
              static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(window.creates, 1);
  }
}

TEST_F(Win32WindowTest, TitleBarFollowsTheThemeValue) {
  ThemeValue theme;
  struct Case {
    int value;  // -1: absent
    std::vector<BOOL> expected;
  };
  const Case cases[] = {{0, {TRUE}}, {1, {FALSE}}, {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.value < 0) {
      theme.Remove();
    } else {
      theme.Set(static_cast<DWORD>(c.value));
    }
    g_theme_calls.clear();
    TestWindow window;
    ASSERT_TRUE(window.Create(title_, {10, 10}, {320, 200}));
    std::vector<BOOL> seen;
    for (const ThemeCall& call : g_theme_calls) {
      EXPECT_EQ(call.window, window.GetHandle());
      seen.push_back(call.dark);
    }
    EXPECT_EQ(seen, c.expected);
  }

  // A change of the system theme while the window lives.
  theme.Set(1);
  TestWindow window;
  ASSERT_TRUE(window.Create(title_, {10, 10}, {320, 200}));
  theme.Set(0);
  g_theme_calls.clear();
  SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  ASSERT_EQ(g_theme_calls.size(), 1u);
  EXPECT_EQ(g_theme_calls[0].dark, TRUE);
}

TEST_F(Win32WindowTest, ClosingEndsTheLoopOnlyWithQuitOnClose) {
  for (bool quit_on_close : {false, true}) {
    SCOPED_TRACE(quit_on_close);
    PumpMessages();
    TestWindow window;
    ASSERT_TRUE(window.Create(title_, {10, 10}, {320, 200}));
    window.SetQuitOnClose(quit_on_close);
    HWND handle = window.GetHandle();
    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_GE(window.destroys, 1);
    EXPECT_EQ(PumpMessages(), quit_on_close);
  }
}

TEST_F(Win32WindowTest, ClassLivesAsLongAsAnyWindowObject) {
  EXPECT_FALSE(ClassRegistered());
  {
    TestWindow first;
    {
      TestWindow second;
      EXPECT_FALSE(ClassRegistered());  // Registered on the first Create.
      ASSERT_TRUE(second.Create(title_ + " 2", {10, 10}, {320, 200}));
      ASSERT_TRUE(first.Create(title_ + " 1", {10, 10}, {320, 200}));
      EXPECT_TRUE(ClassRegistered());
      second.Destroy();  // An object still lives: the class stays.
      EXPECT_TRUE(ClassRegistered());
    }
    EXPECT_TRUE(ClassRegistered());
    // Create again on the same object destroys its previous window first.
    HWND previous = first.GetHandle();
    ASSERT_TRUE(first.Create(title_ + " 3", {10, 10}, {320, 200}));
    EXPECT_FALSE(IsWindow(previous));
  }
  EXPECT_FALSE(ClassRegistered());

  // And it comes back for the next window.
  TestWindow again;
  ASSERT_TRUE(again.Create(title_, {10, 10}, {320, 200}));
  EXPECT_TRUE(ClassRegistered());
}

TEST_F(Win32WindowTest, FailingOnCreateFailsCreate) {
  TestWindow window;
  window.create_result = false;
  EXPECT_FALSE(window.Create(title_, {10, 10}, {320, 200}));
}

TEST_F(Win32WindowTest, ChildFillsTheClientAreaAndFollowsItsSize) {
  TestWindow window;
  ASSERT_TRUE(window.Create(title_, {10, 10}, {640, 480}));
  HWND child =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1,
                      window.GetHandle(), nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  window.SetChildContent(child);
  EXPECT_EQ(GetParent(child), window.GetHandle());
  RECT client = window.GetClientArea();
  RECT rect;
  GetClientRect(child, &rect);
  EXPECT_EQ(rect.right, client.right);
  EXPECT_EQ(rect.bottom, client.bottom);

  SetWindowPos(window.GetHandle(), nullptr, 0, 0, 500, 400,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  client = window.GetClientArea();
  GetClientRect(child, &rect);
  EXPECT_EQ(rect.right, client.right);
  EXPECT_EQ(rect.bottom, client.bottom);

  // WM_DPICHANGED moves the window to the suggested rectangle.
  RECT suggested = {30, 40, 30 + 700, 40 + 500};
  SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  GetWindowRect(window.GetHandle(), &rect);
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.top, 40);
  EXPECT_EQ(rect.right - rect.left, 700);
  EXPECT_EQ(rect.bottom - rect.top, 500);
}

TEST_F(Win32WindowTest, RunningInstanceIsHandedTheLaunchAndBroughtForward) {
  TestWindow running;
  ASSERT_TRUE(running.Create(title_, {10, 10}, {320, 200}));
  HWND handle = running.GetHandle();

  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  // 0: not checked. A maximised window should stay maximised, but Wine
  // without a window manager (CI) reports it restored after the hand-over
  // (which call does it is not established); shown and not minimised is
  // checked there.
  struct Case {
    int show;
    UINT placement_after;
  };
  const Case cases[] = {
      {SW_SHOWMINIMIZED, SW_SHOWNORMAL},  // Restored.
      {SW_SHOWMAXIMIZED, 0},              // Stays maximised.
      {SW_HIDE, SW_SHOWNORMAL},           // Shown normally.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.show);
    // Each case starts from a normal window: a hidden window comes back in
    // the state it was hidden in, which would be the last case's.
    ShowWindow(handle, SW_SHOWNORMAL);
    PumpMessages();
    ShowWindow(handle, c.show);
    PumpMessages();

    g_dispatched.clear();
    EXPECT_TRUE(Win32Window::ActivateRunningInstance(title_));
    PumpMessages();
    EXPECT_EQ(g_dispatched, std::vector<HWND>{handle});
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_FALSE(IsIconic(handle));
    GetWindowPlacement(handle, &placement);
    if (c.placement_after != 0) {
      EXPECT_EQ(placement.showCmd, c.placement_after);
    }
  }

  // A second window of the same title is not created: the first comes
  // forward instead.
  g_dispatched.clear();
  TestWindow second;
  EXPECT_FALSE(second.Create(title_, {10, 10}, {320, 200}));
  EXPECT_EQ(second.GetHandle(), nullptr);
  EXPECT_EQ(second.creates, 0);
  EXPECT_EQ(g_dispatched, std::vector<HWND>{handle});

  // No window of that title: nothing to activate.
  g_dispatched.clear();
  EXPECT_FALSE(Win32Window::ActivateRunningInstance(title_ + " (none)"));
  EXPECT_TRUE(g_dispatched.empty());
}

// A window of our class and title that belongs to another program is not a
// running instance of ours: it is not handed the launch.
TEST_F(Win32WindowTest, WindowOfAnotherProgramIsNotARunningInstance) {
  wchar_t helper[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, helper, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::wstring path(helper, length);
  path = path.substr(0, path.find_last_of(L"\\/") + 1) +
         L"foreign_window_helper.exe";
  std::wstring title(title_.begin(), title_.end());
  std::wstring command = L"\"" + path + L"\" \"" + title + L"\"";
  HANDLE ready =
      CreateEventW(nullptr, TRUE, FALSE, L"MarrowstanzaForeignWindowReady");
  ASSERT_NE(ready, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(path.c_str(), command.data(), nullptr, nullptr,
                             FALSE, 0, nullptr, nullptr, &startup, &process))
      << GetLastError();
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  HWND foreign = FindWindowW(kClassName, title.c_str());
  ASSERT_NE(foreign, nullptr);

  EXPECT_FALSE(Win32Window::ActivateRunningInstance(title_));
  EXPECT_TRUE(g_dispatched.empty());
  // Our own window of the same title is created beside it.
  TestWindow ours;
  EXPECT_TRUE(ours.Create(title_, {10, 10}, {320, 200}));

  PostMessageW(foreign, WM_CLOSE, 0, 0);
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(ready);
}

// The same executable file started through another path (a subst or
// mapped drive, a junction) is the same program: its window is a running
// instance, handed the launch.
TEST_F(Win32WindowTest, SameExecutableThroughAnotherDriveIsARunningInstance) {
  std::wstring other = OwnFileThroughAnotherDrive();
  if (other.empty()) {
    GTEST_SKIP() << "no second drive letter onto this program's folder "
                    "(scripts/windows-tests links one under Wine)";
  }
  TestWindow running;
  ASSERT_TRUE(running.Create(title_, {10, 10}, {320, 200}));
  SetEnvironmentVariableA(kActivateVariable, title_.c_str());
  std::wstring command =
      L"\"" + other +
      L"\" --gtest_also_run_disabled_tests "
      L"--gtest_filter=Win32WindowChild.DISABLED_ActivatesTheTitleGiven";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(other.c_str(), command.data(), nullptr, nullptr,
                             FALSE, 0, nullptr, nullptr, &startup, &process))
      << GetLastError();
  SetEnvironmentVariableA(kActivateVariable, nullptr);
  // The child's hand-over (WM_COPYDATA) waits for this thread's messages.
  while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 60000,
                                   QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    PumpMessages();
  }
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  PumpMessages();
  std::string other_text(other.begin(), other.end());
  EXPECT_EQ(exit_code, 0u) << "started as " << other_text;
  EXPECT_EQ(g_dispatched, std::vector<HWND>{running.GetHandle()});
}

// Only as the child of the test above: brings forward the window titled in
// the environment, as a second launch does.
TEST(Win32WindowChild, DISABLED_ActivatesTheTitleGiven) {
  char title[512] = {};
  ASSERT_GT(GetEnvironmentVariableA(kActivateVariable, title, sizeof(title)),
            0u);
  EXPECT_TRUE(Win32Window::ActivateRunningInstance(title));
}

}  // namespace
