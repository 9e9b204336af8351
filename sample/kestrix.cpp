// KESTRIX.EXE, the small program that the demo installer carries: one "Vantorel" window that
// greets the user and lists the data files installed beside it, so a look at it shows that the
// installation put everything in place.
#include <windows.h>

#include <string>

namespace {

constexpr const wchar_t* ClassName = L"VantorelWindow";
constexpr const wchar_t* DataFiles[] = {L"dane\\MAPA.DAT", L"dane\\poziomy\\POZIOM1.DAT", L"pomoc\\POMOC.TXT"};

// The folder this program runs from, with its trailing backslash.
std::wstring OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring Report() {
  std::wstring text = L"Vantorel\r\n\r\nZainstalowano w:\r\n" + OwnFolder() + L"\r\n\r\n";
  for (const wchar_t* file : DataFiles) {
    const bool present = GetFileAttributesW((OwnFolder() + file).c_str()) != INVALID_FILE_ATTRIBUTES;
    text += std::wstring(present ? L"\x2713 " : L"\x2717 ") + file + L"\r\n";
  }
  return text;
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  InflateRect(&client, -12, -12);
  const std::wstring text = Report();
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, DT_LEFT | DT_WORDBREAK);
  EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = ClassName;
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(ClassName, L"Vantorel", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 360, 240,
                              nullptr, nullptr, instance, nullptr);
  ShowWindow(window, show);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
