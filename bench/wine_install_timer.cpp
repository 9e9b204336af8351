// bench_wine_install: times a real installer under Wine the way a user meets it, from the press
// of Install to the success box, with nothing ticked so that only the unpacking is measured.
// Prints the milliseconds; exit code 1 when the installer did not end in success.
//
//   bench_wine_install SETUP.EXE TARGET_FOLDER
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/dialog/control_ids.h"
#include "tests/e2e/installer_session.h"

namespace {

std::wstring Widen(const char* ansi) {
  std::wstring wide(std::strlen(ansi) + 1, L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace szybki;
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_wine_install SETUP.EXE TARGET_FOLDER\n");
    return 2;
  }
  e2e::InstallerSession session(argv[1]);
  if (!session.Started() || !session.WaitForDialog()) {
    std::fprintf(stderr, "bench_wine_install: %s showed no dialog\n", argv[1]);
    return 1;
  }
  session.SetText(app::Edit1Id, Widen(argv[2]));
  session.SetChecked(app::CheckBox1Id, false);
  session.SetChecked(app::CheckBox2Id, false);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  session.Press(app::Button1Id);
  const auto box = session.WaitForBox(600000);
  QueryPerformanceCounter(&end);
  if (!box) {
    std::fprintf(stderr, "bench_wine_install: no message box came\n");
    return 1;
  }
  session.Answer(*box, IDOK);
  const auto code = session.WaitForExit(30000);
  std::printf("%.1f\n",
              1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
  return code && *code == 0 ? 0 : 1;
}
