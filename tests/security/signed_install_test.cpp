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
  if (installer == nullptr) GTEST_SKIP() << "run through signed-installer.sh, which signs the installer";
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

}  // namespace
}  // namespace szybki::e2e
