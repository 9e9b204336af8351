// DLL planting under Wine: copies of a DLL that leaves a marker file when loaded lie beside the
// installer, in a fresh "Downloads" folder, and Wine is told to prefer such native copies to its
// own. The installer runs from start to success and none of them may load. A probe program
// without the defence loads every one of them from the same folder, which shows the plant works.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/installer_builder.h"
#include "tests/e2e/shell_state.h"
#include "tests/security/install_run.h"

namespace szybki::e2e {
namespace {

const std::string Downloads = "C:\\Szybki Security\\Downloads\\";
constexpr const char* Target = "C:\\Szybki Security\\Planted install\\";

// The planted names, comma-separated (tests/security/CMakeLists.txt, which also has Wine prefer
// native copies of them through WINEDLLOVERRIDES: Wine takes that variable from the Unix
// environment a test program starts with, not from the Windows one it could change).
std::vector<std::string> PlantedNames() {
  std::vector<std::string> names;
  std::string list = SZYBKI_SEC_PLANTED;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    names.push_back(list.substr(start, comma - start) + ".dll");
    start = comma + 1;
  }
  return names;
}

void CopyOrFail(const std::string& from, const std::string& to) {
  ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to;
}

// The markers left so far: "name.dll.loaded" holds the path of the program that loaded it.
std::vector<std::string> Markers() {
  std::vector<std::string> found;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((Downloads + "*.loaded").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::vector<uint8_t> loader = ReadWholeFile(Downloads + entry.cFileName);
    found.push_back(std::string(entry.cFileName) + " by " + std::string(loader.begin(), loader.end()));
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}

void ClearMarkers() {
  for (const std::string& name : PlantedNames()) DeleteFileA((Downloads + name + ".loaded").c_str());
}

// Runs a program of the Downloads folder there; its exit code.
DWORD RunInDownloads(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, Downloads.c_str(), &startup,
                      &process))
    return MAXDWORD;
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = MAXDWORD;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Runs the probe in the Downloads folder; its exit code, 0 when it ran.
DWORD RunProbe(bool defended) {
  std::string commandLine = std::string("\"") + Downloads + "plant_probe.exe\"" + (defended ? " --defended" : "");
  for (const std::string& name : PlantedNames()) commandLine += " " + name;
  return RunInDownloads(commandLine);
}

class Planting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RemoveTree(Downloads);
    RemoveTree(Target);
    CreateDirectoryA("C:\\Szybki Security", nullptr);
    CreateDirectoryA(Downloads.c_str(), nullptr);
    for (const std::string& name : PlantedNames()) CopyOrFail(WinePath(SZYBKI_SEC_PLANTED_DLL), Downloads + name);
    CopyOrFail(WinePath(SZYBKI_SEC_PROBE), Downloads + "plant_probe.exe");
    WriteWholeFile(
        Downloads + "setup.exe",
        BuildInstaller(WinePath(SZYBKI_SEC_STUB), ReadPayloadFolder(WinePath(SZYBKI_SEC_PAYLOAD)), Forgery::None));
  }
  void SetUp() override { ClearMarkers(); }
};

TEST_F(Planting, AProgramWithoutTheDefenceLoadsEveryPlantedDll) {
  EXPECT_EQ(RunProbe(false), 0u);
  EXPECT_EQ(Markers().size(), PlantedNames().size())
      << ::testing::PrintToString(Markers()) << " (does WINEDLLOVERRIDES prefer native copies of them?)";
}

TEST_F(Planting, TheStartUpDefenceKeepsEveryPlantedDllOut) {
  ASSERT_EQ(RunProbe(true), 0u);
  EXPECT_EQ(Markers(), std::vector<std::string>{});
}

TEST_F(Planting, TheInstallerLoadsNoneFromStartToSuccess) {
  const InstallOutcome outcome = InstallWithoutLinks(Downloads + "setup.exe", Target);
  ASSERT_TRUE(outcome.dialogShown);
  EXPECT_EQ(outcome.boxCaption, L"Zainstalowa\u0142em!");
  EXPECT_EQ(outcome.exitCode, std::optional<DWORD>(0));
  std::string why;
  EXPECT_TRUE(SameFiles(WinePath(SZYBKI_SEC_PAYLOAD), Target, why)) << why;
  EXPECT_EQ(Markers(), std::vector<std::string>{});
}

// The unattended run, its links included, goes without the dialog's common controls: nothing it
// loads in their place comes from beside the installer either.
TEST_F(Planting, TheUnattendedInstallLoadsNoneFromStartToSuccess) {
  const std::string silentTarget = "C:\\Szybki Security\\Planted silent install\\";
  RemoveTree(silentTarget);
  EXPECT_EQ(RunInDownloads("\"" + Downloads + "setup.exe\" /S /D=" + silentTarget), 0u);
  std::string why;
  EXPECT_TRUE(SameFiles(WinePath(SZYBKI_SEC_PAYLOAD), silentTarget, why)) << why;
  EXPECT_EQ(Markers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace szybki::e2e
