// e2e_press: the demo's hands when there is no one at the screen. It waits for a running
// installer's dialog, presses Install, answers the box that follows, and tells where the files
// and the links went. Its exit code is the installer's. With --wait it only waits for the dialog
// (so the demo knows when to take its screenshot).
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/dialog/control_ids.h"
#include "platform/win32/wide_text.h"
#include "tests/e2e/installer_session.h"
#include "tests/e2e/shell_state.h"

namespace {

void Print(const wchar_t* label, const std::wstring& text) {
  std::string utf8(text.size() * 3 + 1, '\0');
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  std::printf("%ls%s\n", label, utf8.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace szybki;
  std::optional<e2e::InstallerSession> session = e2e::InstallerSession::Attach();
  if (!session) {
    std::fprintf(stderr, "e2e_press: no installer dialog came\n");
    return 2;
  }
  if (argc > 1 && std::string(argv[1]) == "--wait") return 0;
  Print(L"folder:        ", session->Text(app::Edit1Id));
  session->Press(app::Button1Id);
  if (std::optional<e2e::MessageBoxSeen> box = session->WaitForBox(60000)) {
    Print(L"message box:   ", box->caption + L": " + box->text);
    session->Answer(*box, IDOK);
  }
  const std::optional<DWORD> code = session->WaitForExit(30000);
  std::printf("exit code:     %ld\n", code ? static_cast<long>(*code) : -1L);
  const std::string programs = e2e::ShellFolder("Programs");
  Print(L"menu link:     ",
        WidenAnsi((programs.empty() ? e2e::ShellFolder("Start Menu") : programs) + "\\Vantorel.pif"));
  Print(L"desktop link:  ", WidenAnsi(e2e::ShellFolder("Desktop") + "\\Vantorel.pif"));
  return code ? static_cast<int>(*code) : 2;
}
