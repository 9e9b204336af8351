// The unattended run through the real install sequence: every ending of the dialog becomes one
// exit code and the log's lines, and no box is ever shown (the seams have none to show).
#include "install/silent_install.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "format/uninstall_list.h"
#include "install/uninstaller_setup.h"
#include "testing/memory_file_system.h"
#include "testing/memory_registry.h"

namespace szybki {
namespace {

// The fields follow the order of InstallTexts. Each text is distinct, so a log line shows which
// box it came from; "installed" is in no expected line, because Show drops the success box.
const InstallTexts Texts{"folder missing", "cd refused", "not recognised", "installed", "KESTRIX.EXE", "Vantorel"};
const std::string Folder = "C:\\Gry\\KESTRIX\\";

// The defaults describe a run in which everything succeeds, so a case sets only what goes wrong.
// In `extracted`, false stands for an unrecognised archive and an error for a failed extraction.
struct Answers {
  bool optical = false;
  Result<bool> extracted = true;
  // The link that fails. Left empty it equals no LinkFolder, so every link is written.
  std::optional<LinkFolder> linkError;
  bool noShellFolder = false;  // the shell's fatal end while the Desktop link is written
  Status uninstaller;          // what setting the uninstaller up answers
};

// Indexed by the value of SilentLogLine, so the order must stay that of the enum, and a new
// enumerator needs its word at the same position.
const char* const LineNames[] = {"file", "link", "failure", "detail", "exit"};

class RecordingSilentSeams final : public SilentInstallSeams {
 public:
  explicit RecordingSilentSeams(Answers answers) : answers_(std::move(answers)) {}

  bool IsOpticalDrive(const std::string&) override { return answers_.optical; }
  Status SetUpUninstaller(const InstallRequest&) override { return answers_.uninstaller; }
  std::vector<std::string> lines;
  std::vector<int> ends;

 protected:
  Result<bool> ExtractFiles(const std::string& folder) override {
    // The first test asks whether there is a value, the second whether it is true; a refused or
    // failed extraction therefore logs no file.
    if (answers_.extracted && *answers_.extracted) Log(SilentLogLine::File, folder + "KESTRIX.EXE");
    return answers_.extracted;
  }
  Status WriteLink(LinkFolder where, const std::string&, const std::string& linkName) override {
    if (answers_.linkError == where) return szybki::Fail(ErrorKind::Io, "Vantorel.pif: no shell link");
    if (answers_.noShellFolder && where == LinkFolder::Desktop) {
      // This logs the reason and ends with 3. The success returned next lets RunInstall go on to
      // Show and Close, which must then add neither a line nor a second end.
      EndWithFailure("no folder");
      return {};  // as CreateShortcut returns after a fatal end that returned
    }
    Log(SilentLogLine::Link, where == LinkFolder::Desktop ? "desktop\\" + linkName : "programs\\" + linkName);
    return {};
  }
  void Log(SilentLogLine line, const std::string& text) override {
    lines.push_back(std::string(LineNames[static_cast<int>(line)]) + " " + text);
  }
  // One line stands in for the Failure and Detail lines. It leaves out the error's kind, which the
  // cases check through the exit code.
  void LogError(const Error& error) override { lines.push_back("error " + error.message); }
  // Returns, so the sequence runs on after an end. For an optical drive, Show ends with 2 and
  // ExitAtOnce(0) follows; `ends` must still hold just the 2.
  void End(int exitCode) override { ends.push_back(exitCode); }

 private:
  Answers answers_;
};

struct SilentCase {
  const char* title;
  InstallRequest request;
  Answers answers;
  int exitCode;
  std::vector<std::string> lines;
};

// The uninstaller flag stays false, so these runs never reach SetUpUninstaller. Folder has to be
// defined above, since it is copied here during initialisation.
const InstallRequest Both{Folder, true, true};
const std::string File = "file " + Folder + "KESTRIX.EXE";

std::vector<SilentCase> SilentCases() {
  return {
      {"both links", Both, {}, 0, {File, "link programs\\Vantorel", "link desktop\\Vantorel", "exit 0"}},
      {"no Start Menu link", {Folder, false, true}, {}, 0, {File, "link desktop\\Vantorel", "exit 0"}},
      {"no links", {Folder, false, false}, {}, 0, {File, "exit 0"}},
      {"optical drive: refused", Both, {.optical = true}, 2, {"failure cd refused", "exit 2"}},
      {"no folder: refused", {"", true, true}, {}, 2, {"failure folder missing", "exit 2"}},
      {"not recognised: refused", Both, {.extracted = false}, 2, {"failure not recognised", "exit 2"}},
      {"unsafe archive: refused",
       Both,
       {.extracted = szybki::Fail(ErrorKind::Unsafe, "entry 1: unsafe")},
       2,
       {"error entry 1: unsafe", "exit 2"}},
      {"relative /D=: refused",
       Both,
       {.extracted = szybki::Fail(ErrorKind::Usage, "not an absolute path")},
       2,
       {"error not an absolute path", "exit 2"}},
      {"damaged data: 1, with the reason the dialog never shows",
       Both,
       {.extracted = szybki::Fail(ErrorKind::Damaged, "bad block")},
       1,
       {"error bad block", "exit 1"}},
      {"file-system error: 3",
       Both,
       {.extracted = szybki::Fail(ErrorKind::Io, "in use")},
       3,
       {"error in use", "exit 3"}},
      {"memory run out: 3",
       Both,
       {.extracted = szybki::Fail(ErrorKind::OutOfMemory, "no memory")},
       3,
       {"error no memory", "exit 3"}},
      {"link error: 3, the files stay",
       Both,
       {.linkError = LinkFolder::Desktop},
       3,
       {File, "link programs\\Vantorel", "error Vantorel.pif: no shell link", "exit 3"}},
      {"no shell folder for a link: 3, not the fatal box",
       Both,
       {.noShellFolder = true},
       3,
       {File, "link programs\\Vantorel", "failure no folder", "exit 3"}},
  };
}

TEST(SilentInstall, EveryEndingIsOneExitCodeAndItsLogLines) {
  for (const SilentCase& c : SilentCases()) {
    RecordingSilentSeams seams(c.answers);
    RunInstall(c.request, Texts, seams);
    // Comparing the whole vector also catches a run that never ends or ends twice.
    EXPECT_EQ(seams.ends, std::vector<int>{c.exitCode}) << c.title;
    EXPECT_EQ(seams.lines, c.lines) << c.title;
  }
}

// The errors of the steps after the payload is written, made by the real routines. None is the
// caller's command line (they once were Usage), and none may end a silent run with 2, "refused,
// nothing written", when the files are on disk.
std::vector<std::pair<const char*, Error>> FailuresAfterWriting() {
  std::vector<std::pair<const char*, Error>> failures;
  UninstallList tooLong;
  // One character over MaxListText, so that encoding fails; error() may be read only from a failed
  // result.
  tooLong.files.push_back({std::string(MaxListText + 1, 'a'), 1, false, 0});
  failures.emplace_back("uninstall list too long", EncodeUninstallList(tooLong).error());
  testing::MemoryFileSystem fs;
  testing::MemoryRegistry registry;
  UninstallRecorder unrecorded(fs);
  const UninstallerSetup setup{fs, registry, "setup.exe", UninstallRoot::CurrentUser};
  failures.emplace_back("nothing recorded", SetUpUninstaller(setup, unrecorded, InstallerSettings{}, {}).error());
  return failures;
}

TEST(SilentInstall, AFailureAfterTheFilesAreWrittenEndsWithThreeNeverTwo) {
  for (const auto& [title, error] : FailuresAfterWriting()) {
    // Checked apart from the exit code: a Usage error maps to 2, but after writing ShowError turns
    // that into 3, so the check below would pass all the same.
    EXPECT_NE(error.kind, ErrorKind::Usage) << title;
    RecordingSilentSeams seams(Answers{.uninstaller = std::unexpected(error)});
    // No links and the uninstaller asked for: extraction succeeds by default, which sets
    // `written_`, and the uninstaller step is the only one that can fail.
    RunInstall({Folder, false, false, true}, Texts, seams);
    EXPECT_EQ(seams.ends, std::vector<int>{SilentFailed}) << title << ": " << error.message;
  }
}

TEST(SilentInstall, ExitCodesOfErrorKindsAndBoxes) {
  EXPECT_EQ(SilentExitCodeOf(Error{ErrorKind::Damaged, ""}), SilentDamaged);
  EXPECT_EQ(SilentExitCodeOf(Error{ErrorKind::Unsupported, ""}), SilentRefused);
  // Show relies on this 0 to recognise the success box; any other code would log a failure and end
  // the run before Close.
  EXPECT_EQ(SilentExitCodeOf(InstallBox::Installed), SilentInstalled);
  for (InstallBox box : {InstallBox::Warning, InstallBox::Failure, InstallBox::Fatal}) {
    EXPECT_EQ(SilentExitCodeOf(box), SilentRefused);
  }
}

}  // namespace
}  // namespace szybki
