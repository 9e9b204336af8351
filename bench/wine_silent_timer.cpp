// bench_wine_silent: times one unattended installation under Wine from the start of the
// installer's process to its end, the way a deployment script meets it. The installer is started
// with the rest of the command line after its name, joined by spaces and not quoted again (so
// "/D=C:\a b" stays NSIS's form). Prints the milliseconds; the exit code is the installer's
// (99 when it could not be started).
//
//   bench_wine_silent SETUP.EXE SWITCHES...
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_wine_silent SETUP.EXE SWITCHES...\n");
    return 99;
  }
  std::string commandLine = std::string("\"") + argv[1] + "\"";
  for (int i = 2; i < argc; ++i) commandLine += std::string(" ") + argv[i];
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!CreateProcessA(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "bench_wine_silent: cannot start %s (error %lu)\n", argv[1], GetLastError());
    return 99;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  QueryPerformanceCounter(&end);
  DWORD code = 99;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  std::printf("%.1f\n",
              1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
  return static_cast<int>(code);
}
