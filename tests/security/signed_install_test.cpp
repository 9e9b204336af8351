// The Wine half of the signing test (signed-installer.sh signs the installer and checks it with
// osslsigncode and szybki): the signed installer, named by SZYBKI_SIGNED_INSTALLER, installs, and
// every file comes out bit-exact. The Authenticode certificate table sits after the archive,
// where the reader stops without complaint.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/installer_builder.h"
#include "tests/e2e/shell_state.h"
#include "tests/security/install_run.h"

namespace szybki::e2e {
namespace {

constexpr const char* Target = "C:\\Szybki Security\\Signed install\\";

TEST(SignedInstaller, InstallsEveryFileBitExact) {
  const char* installer = std::getenv("SZYBKI_SIGNED_INSTALLER");
  if (installer == nullptr) GTEST_FAIL() << "run through signed-installer.sh, which signs the installer";
  RemoveTree(Target);
  CreateDirectoryA("C:\\Szybki Security", nullptr);
  const InstallOutcome outcome = InstallWithoutLinks(installer, Target);
  ASSERT_TRUE(outcome.dialogShown) << installer;
  EXPECT_EQ(outcome.boxCaption, L"Zainstalowa\u0142em!");
  EXPECT_EQ(outcome.boxText, L"Program zainstalowa\u0142em pomy\u015blnie");
  EXPECT_EQ(outcome.exitCode, std::optional<DWORD>(0));
  std::string why;
  EXPECT_TRUE(SameFiles(WinePath(SZYBKI_SEC_PAYLOAD), Target, why)) << why;
}

// The signed installer with the uninstaller (SZYBKI_SIGNED_UNINSTALLING): it installs and writes
// Odinstaluj.exe byte for byte as the signed uninstaller that --export-uninstaller wrote in the
// same build (SZYBKI_SIGNED_UNINSTALLER), the list beside it. signed-installer.sh then checks the
// installed file's signature with osslsigncode, and the next test removes the install with it.
constexpr const char* UninstallTarget = "C:\\Szybki Security\\Signed uninstall\\";

TEST(SignedUninstaller, IsWrittenByteForByte) {
  const char* installer = std::getenv("SZYBKI_SIGNED_UNINSTALLING");
  const char* uninstaller = std::getenv("SZYBKI_SIGNED_UNINSTALLER");
  if (installer == nullptr || uninstaller == nullptr) GTEST_FAIL() << "run through signed-installer.sh";
  RemoveTree(UninstallTarget);
  CreateDirectoryA("C:\\Szybki Security", nullptr);
  const InstallOutcome outcome = InstallWithoutLinks(installer, UninstallTarget);
  ASSERT_TRUE(outcome.dialogShown) << installer;
  EXPECT_EQ(outcome.exitCode, std::optional<DWORD>(0));
  const std::string installed = std::string(UninstallTarget) + "Odinstaluj.exe";
  ASSERT_TRUE(FileExists(installed));
  EXPECT_TRUE(ReadWholeFile(installed) == ReadWholeFile(uninstaller)) << installed << " is not the signed uninstaller";
  EXPECT_TRUE(FileExists(std::string(UninstallTarget) + "Odinstaluj.dat"));
}

TEST(SignedUninstaller, RemovesTheInstall) {
  if (std::getenv("SZYBKI_SIGNED_UNINSTALLING") == nullptr) GTEST_FAIL() << "run through signed-installer.sh";
  const std::string uninstaller = std::string(UninstallTarget) + "Odinstaluj.exe";
  ASSERT_TRUE(FileExists(uninstaller));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string command = "\"" + uninstaller + "\" /S";
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &startup, &process));
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(code, DWORD{0});
  // The copy in the temporary folder removes Odinstaluj.exe, the list and the folder a moment later.
  for (int i = 0; i < 200 && GetFileAttributesA(UninstallTarget) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  EXPECT_EQ(GetFileAttributesA(UninstallTarget), INVALID_FILE_ATTRIBUTES) << UninstallTarget << " is still there";
}

}  // namespace
}  // namespace szybki::e2e
