// The fatal end, watched from outside: a child process (shell_fatal_child.exe, built beside this
// test) asks for a programs-menu link with no shell folder known. Its "Błąd!" box is found by
// caption, its text and buttons read, OK pressed, and the child must then end with exit code 0.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace szybki {
namespace {

// The test starts the child, polls the top-level windows until one with the right process and
// caption turns up, reads that box's controls and posts the OK command. The two enumeration
// callbacks hand their findings back through LPARAM, which carries a pointer to a struct in the
// caller's frame. The child is waited for and its handles are closed before the last three checks.
const std::wstring FatalCaption = L"B\u0142\u0105d!";
const std::wstring NoShellFolder = L"Niestabilno\u015B\u0107 SYSTEMU!";

std::string ChildPath() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self, length);
  // The +1 keeps the backslash. With no backslash at all, npos + 1 wraps to 0 and the bare file
  // name remains.
  return path.substr(0, path.find_last_of('\\') + 1) + "shell_fatal_child.exe";
}

struct BoxSearch {
  DWORD processId;
  HWND box = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM search) {
  auto& s = *reinterpret_cast<BoxSearch*>(search);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t caption[64] = {};
  // The process check keeps another program's box with the same caption from matching. FALSE stops
  // the enumeration at the first hit.
  if (owner == s.processId && GetWindowTextW(window, caption, 64) > 0 && caption == FatalCaption) {
    s.box = window;
    return FALSE;
  }
  return TRUE;
}

// Null after 300 tries 100 ms apart, about 30 seconds.
HWND WaitForBox(DWORD processId) {
  BoxSearch search{processId};
  for (int tries = 0; tries < 300 && !search.box; ++tries) {
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (!search.box) Sleep(100);
  }
  return search.box;
}

struct BoxContents {
  std::vector<std::wstring> texts;  // of the static controls that have one
  int buttons = 0;
  bool icon = false;
};

BOOL CALLBACK ReadControl(HWND control, LPARAM out) {
  auto& contents = *reinterpret_cast<BoxContents*>(out);
  wchar_t className[32] = {};
  GetClassNameW(control, className, 32);
  wchar_t text[256] = {};
  // WM_GETTEXT is sent directly because GetWindowTextW does not fetch the text of a control in
  // another process.
  SendMessageW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  const std::wstring name = className;
  if (name == L"Button") ++contents.buttons;
  if (name == L"Static" && (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) contents.icon = true;
  if (name == L"Static" && text[0] != L'\0') contents.texts.push_back(text);
  return TRUE;
}

TEST(FatalErrorWin32, ChildShowsTheBoxAndEndsWithZero) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  std::string command = "\"" + ChildPath() + "\"";
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
      << command;
  HWND box = WaitForBox(child.dwProcessId);
  // A missing box is not asserted here, so that the child is still waited for and its handles
  // closed.
  if (box) {
    BoxContents contents;
    EnumChildWindows(box, ReadControl, reinterpret_cast<LPARAM>(&contents));
    EXPECT_EQ(contents.texts, std::vector<std::wstring>{NoShellFolder});
    EXPECT_EQ(contents.buttons, 1);
    EXPECT_TRUE(contents.icon);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  const bool ended = WaitForSingleObject(child.hProcess, 30000) == WAIT_OBJECT_0;
  // 99 differs from the expected 0, so a child that had to be killed cannot pass as one that ended
  // properly.
  if (!ended) TerminateProcess(child.hProcess, 99);
  DWORD exitCode = 99;
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_NE(box, nullptr) << "no \"Błąd!\" box appeared";
  EXPECT_TRUE(ended);
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
}  // namespace szybki
