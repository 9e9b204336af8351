// Drives a running installer from another process, as a user would: finds its dialog by caption,
// reads and sets its controls, presses its buttons, reads and answers its message boxes, and
// collects its exit code.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace szybki::e2e {

struct MessageBoxSeen {
  HWND window;
  std::wstring caption;
  std::wstring text;
};

inline constexpr const wchar_t* DefaultDialogCaption = L"Szybki Instalator Vantorel";

class InstallerSession {
 public:
  // Starts the installer, with `arguments` after its name on the command line; the session ends
  // it if it is still running when destroyed.
  explicit InstallerSession(const std::string& exePath, const std::string& arguments = "");
  // The same for a program named in UTF-16 (Odinstaluj.exe in a folder of any letters).
  InstallerSession(const std::wstring& exePath, const std::wstring& arguments);
  // Attaches to an installer whose dialog is already shown (the demo).
  static std::optional<InstallerSession> Attach();
  InstallerSession(InstallerSession&& other) noexcept;
  // An attached session leaves the installer running when it ends.
  InstallerSession(const InstallerSession&) = delete;
  InstallerSession& operator=(const InstallerSession&) = delete;
  ~InstallerSession();

  bool Started() const { return process_ != nullptr; }
  // Waits for the dialog of this process with that caption (the default settings' by default;
  // nullptr: any caption).
  HWND WaitForDialog(DWORD timeoutMs = 20000, const wchar_t* caption = DefaultDialogCaption);
  HWND Control(int id) const { return GetDlgItem(dialog_, id); }
  std::wstring Text(int id) const;
  void SetText(int id, const std::wstring& text);
  bool Checked(int id) const;
  void SetChecked(int id, bool checked);
  // Posts BM_CLICK: the installer may open a modal box in answer, which must not block us.
  void Press(int id);
  // Enter with the keyboard focus in that control, through the installer's message loop.
  void PressEnter(int id);
  // The system-menu close, as the title bar's button gives it.
  void CloseWindow();

  // A message box (or any dialog other than ours) that this process shows, if one comes.
  std::optional<MessageBoxSeen> WaitForBox(DWORD timeoutMs = 20000);
  void Answer(const MessageBoxSeen& box, int command);
  // The exit code, or nothing when the process did not end in time.
  std::optional<DWORD> WaitForExit(DWORD timeoutMs = 20000);
  // The same, watching meanwhile for any visible window of the process, top-level or a box
  // (`windowSeen` is set when one shows).
  std::optional<DWORD> WaitForExitWithoutWindows(bool& windowSeen, DWORD timeoutMs = 60000);

 private:
  InstallerSession(HANDLE process, DWORD processId) : process_(process), processId_(processId) {}
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HWND dialog_ = nullptr;
  bool attached_ = false;
};

std::wstring WindowText(HWND window);

// Texts as the W functions take them: from UTF-8 (the tests' own literals) and from the ANSI
// code page (paths, as the installer writes them).
std::wstring Utf8(const std::string& text);
std::wstring Ansi(const std::string& text);

// Runs a program with a UTF-16 command line to its end (two minutes at most) and returns its exit
// code; 99 when it cannot start.
DWORD RunAndWait(std::wstring commandLine);

}  // namespace szybki::e2e
