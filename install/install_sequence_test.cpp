// The install sequence over a recorder: every way it ends, and the order of its calls. The
// recorder's ends return, so what the sequence would do after them shows as a fault.
#include "install/install_sequence.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace szybki {
namespace {

// Drives RunInstall through a table of runs, with a recorder in place of the Win32 side. Each row
// sets what the recorder answers, and the recorder turns every call it gets into one line of text.
// The test then compares the whole list, so a missing, extra or reordered call fails its row. The
// recorder's ends return, so a step taken after an end adds a line the row does not expect. The
// texts below all differ, which lets a recorded line tell which one was passed.
const InstallTexts Texts{"folder missing", "cd refused", "not recognised", "installed", "KESTRIX.EXE", "Vantorel"};

// What each seam answers; a link error when linkError names the folder that fails.
struct Answers {
  // The defaults make a run that succeeds, so a row names only the answers that differ from it.
  bool optical = false;
  // Three outcomes fit here: true for unpacked, false for an archive not recognised, and an error.
  Result<bool> extracted = true;
  bool closeRequested = false;
  std::optional<LinkFolder> linkError;
  bool uninstallerError = false;
};

class RecordingSeams final : public InstallSeams {
 public:
  // Takes its own copy, so the row's answers stay as they are.
  explicit RecordingSeams(Answers answers) : answers_(std::move(answers)) {}

  bool IsOpticalDrive(const std::string& root) override {
    // Recorded with the root as passed: an empty root leaves "drive " with its trailing space,
    // which the row for a folder without a drive expects.
    calls.push_back("drive " + root);
    return answers_.optical;
  }
  Result<bool> Extract(const std::string& folder) override {
    // The call is recorded before the answer is given, here and in the other seams, so a step that
    // fails still shows in the list.
    calls.push_back("extract " + folder);
    return answers_.extracted;
  }
  bool CloseRequested() override {
    calls.push_back("close requested?");
    return answers_.closeRequested;
  }
  Status CreateLink(LinkFolder where, const std::string& targetPath, const std::string& linkName) override {
    const char* name = where == LinkFolder::ProgramsMenu ? "programs" : "desktop";
    calls.push_back(std::string("link ") + name + " " + targetPath + " " + linkName);
    // An empty optional equals no folder, so without linkError both links succeed. With Desktop
    // set, the Programs-menu link is made first and only the second call fails.
    if (answers_.linkError == where) return Fail(ErrorKind::Io, "Vantorel.pif: no shell link");
    return {};
  }
  Status SetUpUninstaller(const InstallRequest& request) override {
    // Only the folder is recorded; a row does not check the other fields passed on to the
    // uninstaller step.
    calls.push_back("uninstaller " + request.folder);
    if (answers_.uninstallerError) return Fail(ErrorKind::Io, "Odinstaluj.exe: disk full");
    return {};
  }
  void Show(InstallBox box, const std::string& text) override {
    // Indexed by the value of InstallBox, so the names must keep the order of its enumerators. A
    // new enumerator needs its name at the same position, or the lookup names the wrong box or
    // reads past the array.
    static const char* const names[] = {"warning", "installed", "failure", "fatal"};
    calls.push_back(std::string("box ") + names[static_cast<int>(box)] + ": " + text);
  }
  // Only the message is kept. The error's kind shows through the path taken: Damaged arrives at
  // EndProgram and never here.
  void ShowError(const Error& error) override { calls.push_back("box error: " + error.message); }
  void Close() override { calls.push_back("close"); }
  void EndProgram(int exitCode) override { calls.push_back("end " + std::to_string(exitCode)); }
  void ExitAtOnce(unsigned exitCode) override { calls.push_back("exit at once " + std::to_string(exitCode)); }

  std::vector<std::string> calls;

 private:
  Answers answers_;
};

// One run: what the dialog asks for, what the seams answer, and the exact calls expected in order.
struct EndingCase {
  const char* title;
  InstallRequest request;
  Answers answers;
  std::vector<std::string> calls;
};

// The strings below are built from this one, so it must stay above them: within a file, such
// objects are initialised in the order they are defined.
const std::string Folder = "C:\\Program Files\\KESTRIX\\";
const std::string Extract = "extract " + Folder;
// The target is the folder joined directly to the program's name, which works because the folder
// ends in a backslash: "C:\Program Files\KESTRIX\" and "KESTRIX.EXE".
const std::string ProgramsLink = "link programs " + Folder + "KESTRIX.EXE Vantorel";
const std::string DesktopLink = "link desktop " + Folder + "KESTRIX.EXE Vantorel";

// The rows also fix which check wins when two apply. With damaged data and a close request
// together, RunInstall asks about the close first, so the list ends in "close" and "end 1" never
// appears.
std::vector<EndingCase> EndingCases() {
  // Both links and no uninstaller, since the fourth field keeps its default of false; rows that
  // want the uninstaller spell out all four.
  const InstallRequest both{Folder, true, true};
  return {
      {"no folder: a warning, the dialog stays open", {"", true, true}, {}, {"box warning: folder missing"}},
      {"optical drive: the fatal box, then the end at once with 0",
       both,
       {.optical = true},
       {"drive C:\\", "box fatal: cd refused", "exit at once 0"}},
      {"extraction error: shown, the dialog stays open",
       both,
       {.extracted = Fail(ErrorKind::Unsafe, "entry 1: unsafe")},
       {"drive C:\\", Extract, "close requested?", "box error: entry 1: unsafe"}},
      {"file-system error: shown, the dialog stays open",
       both,
       {.extracted = Fail(ErrorKind::Io, "disk full")},
       {"drive C:\\", Extract, "close requested?", "box error: disk full"}},
      {"archive not recognised: the failure box, then the end at once with 0",
       both,
       {.extracted = false},
       {"drive C:\\", Extract, "close requested?", "box failure: not recognised", "exit at once 0"}},
      {"damaged data: the end with 1 and no message",
       both,
       {.extracted = Fail(ErrorKind::Damaged, "bad block")},
       {"drive C:\\", Extract, "close requested?", "end 1"}},
      {"programs-menu link error: shown, no desktop link",
       both,
       {.linkError = LinkFolder::ProgramsMenu},
       {"drive C:\\", Extract, "close requested?", ProgramsLink, "box error: Vantorel.pif: no shell link"}},
      {"desktop link error: shown after the programs-menu link",
       both,
       {.linkError = LinkFolder::Desktop},
       {"drive C:\\", Extract, "close requested?", ProgramsLink, DesktopLink,
        "box error: Vantorel.pif: no shell link"}},
      {"success with both links: the box, then the dialog closes",
       both,
       {},
       {"drive C:\\", Extract, "close requested?", ProgramsLink, DesktopLink, "box installed: installed", "close"}},
      {"success without links",
       {Folder, false, false},
       {},
       {"drive C:\\", Extract, "close requested?", "box installed: installed", "close"}},
      {"desktop link only",
       {Folder, false, true},
       {},
       {"drive C:\\", Extract, "close requested?", DesktopLink, "box installed: installed", "close"}},
      {"close requested during extraction: closes, nothing more",
       both,
       {.closeRequested = true},
       {"drive C:\\", Extract, "close requested?", "close"}},
      {"close requested while the extraction failed: closes, no box",
       both,
       {.extracted = Fail(ErrorKind::Damaged, "bad block"), .closeRequested = true},
       {"drive C:\\", Extract, "close requested?", "close"}},
      {"network folder: the share's root is asked",
       {"\\\\srv\\pub\\KESTRIX\\", false, false},
       {.optical = true},
       {"drive \\\\srv\\pub\\", "box fatal: cd refused", "exit at once 0"}},
      {"uninstaller asked for: written after the links, before the success box",
       {Folder, true, true, true},
       {},
       {"drive C:\\", Extract, "close requested?", ProgramsLink, DesktopLink, "uninstaller " + Folder,
        "box installed: installed", "close"}},
      {"uninstaller error: shown, no success box",
       {Folder, false, true, true},
       {.uninstallerError = true},
       {"drive C:\\", Extract, "close requested?", DesktopLink, "uninstaller " + Folder,
        "box error: Odinstaluj.exe: disk full"}},
      {"link error: no uninstaller",
       {Folder, true, false, true},
       {.linkError = LinkFolder::ProgramsMenu},
       {"drive C:\\", Extract, "close requested?", ProgramsLink, "box error: Vantorel.pif: no shell link"}},
      {"archive not recognised: no uninstaller",
       {Folder, true, true, true},
       {.extracted = false},
       {"drive C:\\", Extract, "close requested?", "box failure: not recognised", "exit at once 0"}},
      {"folder without a drive: the current directory's drive is asked",
       {"KESTRIX\\", false, false},
       {.optical = true},
       {"drive ", "box fatal: cd refused", "exit at once 0"}},
  };
}

TEST(InstallSequence, EveryEndingAndTheOrderOfCalls) {
  for (const EndingCase& c : EndingCases()) {
    // A new recorder for each row, so no calls carry over from the row before.
    RecordingSeams seams(c.answers);
    RunInstall(c.request, Texts, seams);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the title tells
    // which row failed.
    EXPECT_EQ(seams.calls, c.calls) << c.title;
  }
}

}  // namespace
}  // namespace szybki
