// Finding windows of another process (EnumWindows + GetWindowThreadProcessId) and talking to
// them with window messages, which Win32 carries across processes.
#include "tests/e2e/installer_session.h"

#include <utility>

#include "app/dialog/control_ids.h"

namespace szybki::e2e {
namespace {

// Drives an installer in another process by polling the list of top-level windows and exchanging
// messages with what it finds. A session starts a process or attaches to one, and WaitForDialog or
// Attach must have found the dialog before controls are used, as they are looked up in dialog_.
// Text and check states are sent and wait for the other side, while clicks, keys, answers and
// closing are posted and return at once. The session owns the process handle, and attached_
// decides whether its destructor may end the process.
constexpr DWORD PollMs = 50;

// Carries both the criteria and the result through EnumWindows' LPARAM. The strings are only
// borrowed, which is enough because the enumeration finishes before the call returns.
struct WindowQuery {
  DWORD processId;  // 0: any process
  const wchar_t* className;
  const wchar_t* caption;  // nullptr: any
  HWND found;
};

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Looks at owner and visibility alone; returning FALSE stops the enumeration at the first hit.
// Unlike in MatchWindow, a processId of 0 is no wildcard here.
BOOL CALLBACK MatchVisibleWindow(HWND window, LPARAM parameter) {
  auto& query = *reinterpret_cast<WindowQuery*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != query.processId || !IsWindowVisible(window)) return TRUE;
  query.found = window;
  return FALSE;
}

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto& query = *reinterpret_cast<WindowQuery*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (query.processId != 0 && owner != query.processId) return TRUE;
  if (!IsWindowVisible(window) || ClassOf(window) != query.className) return TRUE;
  // The caption is compared last because reading it sends a message to another process, which can
  // take up to 5 seconds.
  if (query.caption != nullptr && WindowText(window) != query.caption) return TRUE;
  query.found = window;
  return FALSE;
}

HWND FindWindowOf(DWORD processId, const wchar_t* className, const wchar_t* caption) {
  WindowQuery query{processId, className, caption, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

// The result type must test as a bool and have an empty value: on timeout `{}` gives nullptr or
// false. The probe runs before the clock is checked, so even a timeout of 0 gets one try.
template <class Probe>
auto Poll(DWORD timeoutMs, Probe probe) -> decltype(probe()) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (auto result = probe()) return result;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > timeoutMs) return {};
    Sleep(PollMs);
  }
}

}  // namespace

namespace {

std::wstring Widen(UINT codePage, const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const int n = MultiByteToWideChar(codePage, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  // The count includes the terminating zero, hence n - 1: "ą.txt" is 6 bytes in UTF-8, n is 6 and
  // 5 characters remain. A failed conversion gives an empty string.
  wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return wide;
}

}  // namespace

std::wstring Utf8(const std::string& text) { return Widen(CP_UTF8, text); }

std::wstring Ansi(const std::string& text) { return Widen(CP_ACP, text); }

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  // GetWindowTextW cannot read a control of another process, so the message is sent directly. On a
  // timeout or a hung window the zeroed buffer stays as it is, and the result looks like an empty
  // text; longer texts are cut at 1023 characters.
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

InstallerSession::InstallerSession(const std::string& exePath, const std::string& arguments) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::string commandLine = "\"" + exePath + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  // On failure process_ stays null, which Started() reports and the destructor accepts.
  if (!CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return;
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  processId_ = info.dwProcessId;
}

InstallerSession::InstallerSession(const std::wstring& exePath, const std::wstring& arguments) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring commandLine = L"\"" + exePath + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  // CreateProcessW may write to its command line, so it gets the string's own mutable buffer.
  if (!CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return;
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  processId_ = info.dwProcessId;
}

std::optional<InstallerSession> InstallerSession::Attach() {
  HWND dialog = Poll(30000, [] { return FindWindowOf(0, app::Form1ClassName, DefaultDialogCaption); });
  if (dialog == nullptr) return std::nullopt;
  DWORD processId = 0;
  GetWindowThreadProcessId(dialog, &processId);
  // The rights cover waiting for the end and reading the exit code.
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, processId);
  if (process == nullptr) return std::nullopt;
  InstallerSession session(process, processId);
  session.dialog_ = dialog;
  session.attached_ = true;
  return session;
}

// Taking the handle away leaves the source with null, so its destructor neither ends the process
// nor closes the handle a second time.
InstallerSession::InstallerSession(InstallerSession&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)),
      processId_(other.processId_),
      dialog_(other.dialog_),
      attached_(other.attached_) {}

InstallerSession::~InstallerSession() {
  if (process_ == nullptr) return;
  // A wait of 0 ms only asks whether the process still runs.
  if (!attached_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    // TerminateProcess returns before the process is gone, so its end is awaited for up to 5
    // seconds.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

HWND InstallerSession::WaitForDialog(DWORD timeoutMs, const wchar_t* caption) {
  // A timeout stores nullptr, so an earlier dialog is forgotten too.
  dialog_ = Poll(timeoutMs, [&] { return FindWindowOf(processId_, app::Form1ClassName, caption); });
  return dialog_;
}

std::wstring InstallerSession::Text(int id) const { return WindowText(Control(id)); }

void InstallerSession::SetText(int id, const std::wstring& text) {
  // Sent, not posted, because the system carries the string across processes only while the sender
  // waits.
  SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool InstallerSession::Checked(int id) const { return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void InstallerSession::SetChecked(int id, bool checked) {
  // BM_SETCHECK changes the mark without notifying the parent, so no click handler runs; Press
  // gives a real click.
  SendMessageW(Control(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void InstallerSession::Press(int id) { PostMessageW(Control(id), BM_CLICK, 0, 0); }

void InstallerSession::PressEnter(int id) {
  PostMessageW(Control(id), WM_KEYDOWN, VK_RETURN, 1);
  // Bits 30 and 31 mark a key that was down and is now released, with a repeat count of 1.
  PostMessageW(Control(id), WM_KEYUP, VK_RETURN, 0xC0000001);
}

void InstallerSession::CloseWindow() { PostMessageW(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0); }

std::optional<MessageBoxSeen> InstallerSession::WaitForBox(DWORD timeoutMs) {
  // No box comes from a process that has ended.
  bool ended = false;
  // HWND(1) is no window, only a non-null value that makes Poll stop at once when the process has
  // ended; `ended` tells it from a real box.
  HWND box = Poll(timeoutMs, [&]() -> HWND {
    ended = WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
    return ended ? HWND(1) : FindWindowOf(processId_, L"#32770", nullptr);
  });
  if (box == nullptr || ended) return std::nullopt;
  // A process that kept its thread busy for seconds (one very large file) counts as hung until
  // its box's loop runs, and WM_GETTEXT gives up on it at once meanwhile: read once it answers.
  Poll(10000, [&] { return !WindowText(box).empty(); });
  // The message box's text is its static control 0xFFFF.
  return MessageBoxSeen{box, WindowText(box), WindowText(GetDlgItem(box, 0xFFFF))};
}

void InstallerSession::Answer(const MessageBoxSeen& box, int command) {
  // `command` is the button's identifier, such as IDYES; the box receives it as if that button had
  // been clicked.
  PostMessageW(box.window, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

std::optional<DWORD> InstallerSession::WaitForExit(DWORD timeoutMs) {
  if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

// Polled as often as the window checks allow: a box or the dialog stays until answered, so a run
// that shows one never ends on its own, and one that ends in time shows it only between polls.
std::optional<DWORD> InstallerSession::WaitForExitWithoutWindows(bool& windowSeen, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  // The 10 ms wait is both the pause between looks and the test for the end.
  while (WaitForSingleObject(process_, 10) == WAIT_TIMEOUT) {
    WindowQuery query{processId_, nullptr, nullptr, nullptr};
    EnumWindows(MatchVisibleWindow, reinterpret_cast<LPARAM>(&query));
    // Only ever set to true, so the caller must start it as false.
    if (query.found != nullptr) windowSeen = true;
    if (GetTickCount() - start > timeoutMs) return std::nullopt;
  }
  // The process has already ended, so no waiting is needed to collect its code.
  return WaitForExit(0);
}

DWORD RunAndWait(std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // Without an application name the program is taken from the command line, so the caller must
  // quote a path that has spaces.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return 99;
  WaitForSingleObject(info.hProcess, 120000);
  DWORD code = 99;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

}  // namespace szybki::e2e
