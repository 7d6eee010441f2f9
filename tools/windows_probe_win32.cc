// Looks at a running host from the outside, as another Windows program
// would: its top-level window, and the records it left in the Credential
// Manager. Uses none of the host's code, so that what it reports is what
// Windows itself holds. Record contents are never printed: only their
// names and sizes.
//
//   windows_probe window <class> <title>     exit 0 if such a window exists
//   windows_probe minimize <class> <title>   minimizes that window
//   windows_probe credentials <text>         exit 0 if a record's name has
//                                            the text
//   windows_probe hold <mutex> <ms>          owns the named mutex for that
//                                            long, with no window (as an
//                                            instance at the end of its
//                                            shutdown); exit 0 if it could
//   windows_probe shortcut <file.lnk>        prints the shortcut's target,
//                                            as Explorer reads it
#include <windows.h>
// wincred.h, shellapi.h and shlobj.h need windows.h first.
#include <shellapi.h>
#include <shlobj.h>
#include <wincred.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return "";
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "?";
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size) - 1);
  return out;
}

std::string ImageOf(DWORD process_id) {
  HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return "?";
  wchar_t path[MAX_PATH * 4];
  DWORD size = static_cast<DWORD>(std::size(path));
  std::string image = "?";
  if (QueryFullProcessImageNameW(process, 0, path, &size)) image = Utf8(path);
  CloseHandle(process);
  return image;
}

int Window(const wchar_t* class_name, const wchar_t* title) {
  HWND window = FindWindowW(class_name, title);
  if (window == nullptr) {
    std::printf("no window of class \"%s\" titled \"%s\"\n",
                Utf8(class_name).c_str(), Utf8(title).c_str());
    return 1;
  }
  wchar_t found_class[256] = {};
  GetClassNameW(window, found_class, static_cast<int>(std::size(found_class)));
  wchar_t found_title[256] = {};
  GetWindowTextW(window, found_title, static_cast<int>(std::size(found_title)));
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  RECT frame = {};
  GetWindowRect(window, &frame);
  std::printf(
      "window class=\"%s\" title=\"%s\" visible=%d foreground=%d "
      "minimized=%d maximized=%d size=%ldx%ld process=%lu image=\"%s\"\n",
      Utf8(found_class).c_str(), Utf8(found_title).c_str(),
      IsWindowVisible(window) ? 1 : 0, GetForegroundWindow() == window ? 1 : 0,
      IsIconic(window) ? 1 : 0, IsZoomed(window) ? 1 : 0,
      frame.right - frame.left, frame.bottom - frame.top,
      static_cast<unsigned long>(process_id), ImageOf(process_id).c_str());
  return 0;
}

int Minimize(const wchar_t* class_name, const wchar_t* title) {
  HWND window = FindWindowW(class_name, title);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_MINIMIZE);
  std::printf("minimized=%d\n", IsIconic(window) ? 1 : 0);
  return IsIconic(window) ? 0 : 1;
}

int Credentials(const wchar_t* text) {
  DWORD count = 0;
  PCREDENTIALW* list = nullptr;
  int matches = 0;
  if (CredEnumerateW(nullptr, 0, &count, &list)) {
    for (DWORD i = 0; i < count; ++i) {
      if (list[i]->TargetName == nullptr ||
          std::wcsstr(list[i]->TargetName, text) == nullptr) {
        continue;
      }
      ++matches;
      std::printf(
          "credential target=\"%s\" type=%lu bytes=%lu comment=\"%s\"\n",
          Utf8(list[i]->TargetName).c_str(),
          static_cast<unsigned long>(list[i]->Type),
          static_cast<unsigned long>(list[i]->CredentialBlobSize),
          Utf8(list[i]->Comment).c_str());
    }
    CredFree(list);
  }
  if (matches == 0) {
    std::printf("no credential's name has \"%s\"\n", Utf8(text).c_str());
    return 1;
  }
  return 0;
}

int Hold(const wchar_t* name, const wchar_t* milliseconds) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
  if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
    std::printf("the mutex \"%s\" exists already\n", Utf8(name).c_str());
    return 1;
  }
  std::printf("holding \"%s\"\n", Utf8(name).c_str());
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::wcstoul(milliseconds, nullptr, 10)));
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  std::printf("released\n");
  return 0;
}

// The target the shell starts for a shortcut, and its arguments and
// working folder.
int Shortcut(const wchar_t* file) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  int status = 1;
  IShellLinkW* link = nullptr;
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile,
                                     reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(file, STGM_READ))) {
    wchar_t target[MAX_PATH * 4] = {};
    wchar_t arguments[4096] = {};
    wchar_t folder[MAX_PATH * 4] = {};
    if (SUCCEEDED(link->GetPath(target, static_cast<int>(std::size(target)),
                                nullptr, 0)) &&
        target[0] != L'\0') {
      link->GetArguments(arguments, static_cast<int>(std::size(arguments)));
      link->GetWorkingDirectory(folder, static_cast<int>(std::size(folder)));
      std::printf("target=%s\narguments=%s\nfolder=%s\n", Utf8(target).c_str(),
                  Utf8(arguments).c_str(), Utf8(folder).c_str());
      status = 0;
    }
  }
  if (status != 0) std::printf("cannot read the shortcut\n");
  if (persist != nullptr) persist->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  return status;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return 2;
  int status = 2;
  std::wstring command = count > 1 ? arguments[1] : L"";
  if (command == L"window" && count == 4) {
    status = Window(arguments[2], arguments[3]);
  } else if (command == L"minimize" && count == 4) {
    status = Minimize(arguments[2], arguments[3]);
  } else if (command == L"credentials" && count == 3) {
    status = Credentials(arguments[2]);
  } else if (command == L"hold" && count == 4) {
    status = Hold(arguments[2], arguments[3]);
  } else if (command == L"shortcut" && count == 3) {
    status = Shortcut(arguments[2]);
  } else {
    std::printf(
        "usage: windows_probe window <class> <title>\n"
        "       windows_probe minimize <class> <title>\n"
        "       windows_probe credentials <text>\n"
        "       windows_probe hold <mutex> <ms>\n"
        "       windows_probe shortcut <file.lnk>\n");
  }
  LocalFree(arguments);
  std::fflush(stdout);
  return status;
}
