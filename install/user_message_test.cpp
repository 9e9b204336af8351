// The installer's error sentences: one row per reason the file system gives, the path the user
// knows shown (cut in the middle when long), never a temporary name.
#include "install/user_message.h"

#include <gtest/gtest.h>

namespace szybki {
namespace {

// Counts code points: a UTF-8 continuation byte has 10 as its top two bits, so the mask leaves
// 0x80 and it adds nothing. "ż" (two bytes) and "…" (three) each count as 1, the unit in which
// ShortenPath takes its limit.
size_t Characters(const std::string& utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// `expected` is the whole sentence, so a change to the punctuation, the quotes or the hint fails
// the row too.
struct MessageCase {
  Error error;
  const char* expected;
};

// Every row passes the same text "english", which no expected sentence contains, so a message that
// let the internal text through would fail. `code` matters where the reason is Unknown: 1117 has
// to appear in the sentence.
Error Io(const char* path, FileAction action, ErrorReason reason, uint32_t code = 0) {
  return FileError(ErrorKind::Io, "english", path, action, reason, code);
}

// The rows cover errors with a path and, in the last three, errors with only a kind and a text,
// which get the sentence for their kind. NoSuchFolder names the parent folder, not the file, and
// NoSuchDrive repeats the drive letter. The one-argument overload is called, so the NotAbsolute
// row expects the default example folder.
TEST(UserMessage, OneSentencePerReason) {
  const char* file = "C:\\Gry\\KESTRIX\\Dane\\a.txt";
  const MessageCase cases[] = {
      {Io("X:\\foo\\a.txt", FileAction::Write, ErrorReason::NoSuchDrive),
       "Nie można zapisać pliku „X:\\foo\\a.txt”: nie ma dysku X:. Wybierz inny folder."},
      {Io(file, FileAction::Write, ErrorReason::NoSuchFolder), "Nie można utworzyć folderu „C:\\Gry\\KESTRIX\\Dane”."},
      {Io(file, FileAction::Write, ErrorReason::AccessDenied),
       "Nie można zapisać pliku „C:\\Gry\\KESTRIX\\Dane\\a.txt”: brak uprawnień. Wybierz inny folder albo uruchom "
       "instalator jako administrator."},
      {Io(file, FileAction::Write, ErrorReason::DiskFull),
       "Nie można zapisać pliku „C:\\Gry\\KESTRIX\\Dane\\a.txt”: brak miejsca na dysku. Zwolnij miejsce albo wybierz "
       "inny dysk."},
      {Io(file, FileAction::Write, ErrorReason::PathTooLong),
       "Nie można zapisać pliku „C:\\Gry\\KESTRIX\\Dane\\a.txt”: ścieżka jest za długa. Wybierz folder o krótszej "
       "ścieżce."},
      {Io(file, FileAction::Write, ErrorReason::InUse),
       "Nie można zapisać pliku „C:\\Gry\\KESTRIX\\Dane\\a.txt”: plik jest używany przez inny program. Zamknij ten "
       "program i spróbuj ponownie."},
      {Io(file, FileAction::Write, ErrorReason::ReadOnly),
       "Nie można zapisać pliku „C:\\Gry\\KESTRIX\\Dane\\a.txt”: plik jest tylko do odczytu."},
      {Io(file, FileAction::Write, ErrorReason::WriteProtected),
       "Nie można zapisać pliku „C:\\Gry\\KESTRIX\\Dane\\a.txt”: dysk jest zabezpieczony przed zapisem. Wybierz inny "
       "dysk."},
      {Io(file, FileAction::Write, ErrorReason::Unknown, 1117),
       "Nie można zapisać pliku „C:\\Gry\\KESTRIX\\Dane\\a.txt”: system zgłosił błąd nr 1117."},
      {Io("D:\\setup.exe", FileAction::Read, ErrorReason::NotReady),
       "Nie można odczytać pliku „D:\\setup.exe”: dysk nie jest gotowy."},
      {Io("D:\\setup.exe", FileAction::Read, ErrorReason::NoSuchFile),
       "Nie można odczytać pliku „D:\\setup.exe”: nie ma takiego pliku."},
      {FileError(ErrorKind::Unsafe, "english", "C:\\Gry\\KESTRIX\\Dane", FileAction::Write, ErrorReason::IsLink),
       "„C:\\Gry\\KESTRIX\\Dane” jest łączem symbolicznym, a przez takie łącza instalator niczego nie zapisuje."},
      {FileError(ErrorKind::Usage, "english", "Gry\\", FileAction::Write, ErrorReason::NotAbsolute),
       "„Gry\\” nie jest pełną ścieżką folderu. Podaj ją razem z literą dysku, na przykład C:\\Program "
       "Files\\KESTRIX\\."},
      {Error{ErrorKind::Unsafe, "entry name \"..\\x\" leaves the target folder"},
       "Tego instalatora nie można użyć: zawiera plik o niedozwolonej nazwie."},
      {Error{ErrorKind::OutOfMemory, "out of memory"}, "Za mało pamięci, aby dokończyć instalację."},
      {Error{ErrorKind::Io, "cannot create the shell link object (HRESULT 0x80004005)"},
       "Nie udało się dokończyć instalacji: system zgłosił błąd."},
  };
  for (const MessageCase& c : cases) EXPECT_EQ(UserMessage(c.error), c.expected) << c.error.message;
}

// The reported fault: a write error under a 339-character path gave a box 2,333 pixels wide.
TEST(UserMessage, LongPathsAreCutInTheMiddle) {
  // Each added name carries the length so far (Poziom6, Poziom14, Poziom23), so no two folders are
  // alike. The loop ends at 324 characters, and the tail below brings the path to 351.
  std::string folder = "X:\\foo";
  while (folder.size() < 320) folder += "\\Poziom" + std::to_string(folder.size());
  const std::string path = folder + "\\Dane\\Poziomy\\exact8193.txt";
  const std::string message = UserMessage(Io(path.c_str(), FileAction::Write, ErrorReason::NoSuchDrive));
  // Position 0 means the sentence starts this way, so the root and first folder survive the cut.
  EXPECT_EQ(message.find("Nie można zapisać pliku „X:\\foo\\"), 0u) << message;
  EXPECT_NE(message.find("\\Dane\\Poziomy\\exact8193.txt”: nie ma dysku X:."), std::string::npos) << message;
  EXPECT_NE(message.find("…"), std::string::npos) << message;
  // Allows 120 characters for the whole sentence, though the path alone has 351. Counting bytes
  // would charge Polish letters, quotes and "…" two or three times.
  EXPECT_LE(Characters(message), MaxShownPathLength + 60);
}

struct ShortenCase {
  const char* path;
  size_t maxLength;
  const char* expected;
};

// Several rows sit right at the limit. With 40, the KESTRIX path comes to exactly 40; with 30 it
// shows 26, since putting back "Dane\" would make 31. The Polish row shows 18 characters but 26
// bytes, so a byte count would break its limit of 20.
TEST(ShortenPath, KeepsRootAndEndsAndCountsCharactersNotBytes) {
  const ShortenCase cases[] = {
      {"C:\\a\\b.txt", 20, "C:\\a\\b.txt"},
      {"C:\\Program Files\\KESTRIX\\Dane\\Poziomy\\exact8193.txt", 40, "C:\\Program Files\\…\\Poziomy\\exact8193.txt"},
      {"C:\\Program Files\\KESTRIX\\Dane\\Poziomy\\exact8193.txt", 30, "C:\\…\\Poziomy\\exact8193.txt"},
      {"C:\\Program Files\\KESTRIX\\Dane\\", 24, "C:\\Program Files\\…\\Dane\\"},
      // A name too long by itself keeps its start and its extension's end.
      {"C:\\dir\\abcdefghijklmnopqrstuvwxyz.txt", 16, "C:\\…\\abcde…z.txt"},
      {"\\\\serwer\\udział\\katalog\\podkatalog\\plik.txt", 34, "\\\\serwer\\udział\\katalog\\…\\plik.txt"},
      // Polish letters are two bytes each and one character.
      {"C:\\żółć\\źdźbło\\gęślą\\jaźń.txt", 20, "C:\\żółć\\…\\jaźń.txt"},
      {"/home/ala/ma/kota/plik.txt", 18, "/home/…/plik.txt"},
  };
  for (const ShortenCase& c : cases) {
    const std::string shown = ShortenPath(c.path, c.maxLength);
    EXPECT_EQ(shown, c.expected) << c.path;
    // Also catches a row whose own expected text is longer than its limit.
    EXPECT_LE(Characters(shown), c.maxLength) << c.path;
  }
}

}  // namespace
}  // namespace szybki
