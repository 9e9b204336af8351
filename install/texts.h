// Every text the installer and its uninstaller show of their own, in UTF-8, and shown through the
// W functions so they read right on any code page: the dialog's, the boxes', the unattended run's
// log and the error sentences the install sequence words (install/user_message.cpp). Here, below
// app/, so that both the portable sequence and the Win32 side take them from one place. The
// installed program's names (title, exe, folder) are the installer's settings
// (app/program_settings.h), which the texts that name the program are built around.
#pragma once

#include <string>

namespace szybki::texts {

// The Program Files folder taken when browsing is cancelled, whatever it is on this machine; the
// program's folder follows it.
inline constexpr const char* FallbackProgramFiles = "C:\\Program Files\\";

// The caption and Label1 around the program's title.
inline constexpr const char* FormCaptionBeforeTitle = "Szybki Instalator ";
inline constexpr const char* Label1BeforeTitle = "Wybierz katalog w którym zainstalować ";
inline constexpr const char* Label1AfterTitle = " :";
inline constexpr const char* Label2Caption = "Gotowy do pracy.";
inline constexpr const char* Label3Caption = "Szybki Instalator ";
inline constexpr const char* GroupBox1Caption = "Opcje skrótów";
inline constexpr const char* CheckBox1Caption = "Utwórz link w Menu Start";
inline constexpr const char* CheckBox2Caption = "Utwórz ikonę na pulpicie";
inline constexpr const char* Button1Caption = "Zainstaluj";
inline constexpr const char* Button2Caption = "Zrezygnuj";

inline constexpr const char* CdRomRefused = "Nie potrafię zainstalować programu na napęd optyczny CD. ;-(";
inline constexpr const char* Installed = "Program zainstalowałem pomyślnie";
inline constexpr const char* InstalledCaption = "Zainstalowałem!";
inline constexpr const char* NotRecognised = "Fatal error: Decryption Algorithm";
inline constexpr const char* FailureCaption = "Nie udało się!";
// Install pressed with no folder: the dialog's other texts say nothing for this case.
inline constexpr const char* FolderMissing = "Podaj katalog docelowy.";
// Memory ran out: ours, the dialog's table has no text for it. Said by the error box of a
// reader's error and by the stub's allocation functions alike.
inline constexpr const char* OutOfMemory = "Za mało pamięci, aby dokończyć instalację.";
// Caption of the boxes that report an error while the dialog stays open.
inline constexpr const char* ErrorCaption = "Szybki Instalator";
// The fatal end: its caption, and its text when the registry knows no folder for a link.
inline constexpr const char* FatalCaption = "Błąd!";
inline constexpr const char* NoShellFolder = "Niestabilność SYSTEMU!";

// The payload reader's progress in Label2: "Rozpakowywanie pliku nr: " is followed by "3/10".
inline constexpr const char* Unpacking = "Rozpakowywanie pliku nr: ";
inline constexpr const char* Unpacked = "Rozpakowywanie ukończone.";
inline constexpr const char* Refused = "Hasło nie jest poprawne lub archiwum jest uszkodzone!";

// Odinstaluj.exe: the question, each followed or preceded by the program's title, and its endings.
inline constexpr const char* UninstallCaption = "Odinstalowywanie";
inline constexpr const char* UninstallAskBefore = "Czy na pewno chcesz usunąć program ";
inline constexpr const char* UninstallAskAfter = " i wszystkie jego składniki?";
inline constexpr const char* UninstalledCaption = "Odinstalowałem!";
inline constexpr const char* UninstalledBefore = "Program ";
inline constexpr const char* UninstalledAfter = " został usunięty z komputera.";
inline constexpr const char* UninstallKept = "Te pliki zmieniono po instalacji, więc zostały na dysku:";
inline constexpr const char* UninstallNotAll = "Nie udało się usunąć wszystkiego:";
inline constexpr const char* UninstallListDamaged =
    "Nie można odinstalować programu: lista jego plików jest uszkodzona.";
inline constexpr const char* UninstallUsage = "Użycie: Odinstaluj.exe [/S]\n\n/S  usuwa program bez pytań i bez okien.";
// The switches, shown for /? and, after the reason, for a malformed command line; caption ErrorCaption.
// A tab ends a row's first column (laid out as a table when shown); a row that begins with one
// goes on with the description above it.
inline constexpr const char* Switches =
    "Przełączniki instalatora:\n\n"
    "/S\tinstalacja bez okien i pytań,\n\tdo proponowanego folderu,\n\tz oboma skrótami\n"
    "/D=FOLDER\tfolder docelowy; ostatni\n\tw wierszu, może zawierać\n\tspacje, bez cudzysłowów\n"
    "/NOSTARTMENU\tbez skrótu w Menu Start\n"
    "/NODESKTOP\tbez ikony na pulpicie\n"
    "/LOG=PLIK\tprzebieg instalacji\n\tzapisany w pliku (UTF-8)\n"
    "/?\tta lista\n\n"
    "Kod wyjścia po /S: 0 zainstalowano, 1 uszkodzone dane, 2 odmowa (napęd optyczny, niebezpieczne "
    "lub nierozpoznane archiwum, błędny wiersz poleceń), 3 błąd systemu plików lub powłoki.";
// Why a command line is refused, in the order of CommandLineFault: the text before the word
// concerned and the text after it (the word is left out where there is none).
inline constexpr const char* CommandLineFaults[][2] = {
    {"Nieznany przełącznik „", "”."},
    {"Brak wartości po „", "”."},
    {"Przełącznik „", "” podano dwa razy."},
    {"Po „", "FOLDER” nie może być nic więcej."},
    {"Folder po /D= podaje się bez cudzysłowów: „", "”."},
    {"Cudzysłów nie jest zamknięty: „", "”."},
    {"Przełącznik „", "” działa tylko razem z /S."},
    {"Wiersz poleceń zawiera znak, którego nie da się odczytać.", ""},
};
// The unattended run's log: the beginning of each kind of line.
inline constexpr const char* LogFile = "plik: ";
inline constexpr const char* LogLink = "skrót: ";
inline constexpr const char* LogFailure = "błąd: ";
inline constexpr const char* LogDetail = "szczegóły: ";
inline constexpr const char* LogExitCode = "kod wyjścia: ";
// Where the dialog shows "Niestabilność SYSTEMU!" for a link with no folder.
inline constexpr const char* NoShellFolderLogged[2] = {
    "Niestabilność SYSTEMU! Rejestr nie podaje folderu Programy ani Menu Start.",
    "Niestabilność SYSTEMU! Rejestr nie podaje folderu pulpitu."};
// Memory run out in the unattended run: the log's last lines, UTF-8, ready to write.
inline constexpr const char* OutOfMemoryLogged =
    "błąd: Za mało pamięci, aby dokończyć instalację.\r\nkod wyjścia: 3\r\n";

// The error sentences while the dialog stays open, put together by install/user_message.cpp: a
// path shown in them stands in these quotes.
inline constexpr const char* PathOpenQuote = "„";
inline constexpr const char* PathCloseQuote = "”";
// Each followed by the quoted path, ": " and the reason.
inline constexpr const char* ReadFailed = "Nie można odczytać pliku ";
inline constexpr const char* WriteFailed = "Nie można zapisać pliku ";
// Followed by the quoted folder and ".".
inline constexpr const char* FolderNotMade = "Nie można utworzyć folderu ";
// Each after the quoted path; the second is followed by an example folder and ".".
inline constexpr const char* WriteThroughLink =
    " jest łączem symbolicznym, a przez takie łącza instalator niczego nie zapisuje.";
inline constexpr const char* NotAbsolute =
    " nie jest pełną ścieżką folderu. Podaj ją razem z literą dysku, na przykład ";
// The reason after the colon, lower case, no full stop.
inline constexpr const char* ReasonNoSuchFile = "nie ma takiego pliku";
inline constexpr const char* ReasonNoSuchFolder = "nie ma takiego folderu";
inline constexpr const char* ReasonNoSuchNetworkPath = "nie można znaleźć ścieżki sieciowej";
inline constexpr const char* ReasonAccessDenied = "brak uprawnień";
inline constexpr const char* ReasonInUse = "plik jest używany przez inny program";
inline constexpr const char* ReasonReadOnly = "plik jest tylko do odczytu";
inline constexpr const char* ReasonDiskFull = "brak miejsca na dysku";
inline constexpr const char* ReasonPathTooLong = "ścieżka jest za długa";
inline constexpr const char* ReasonBadName = "nazwa pliku lub folderu jest niepoprawna";
inline constexpr const char* ReasonWriteProtected = "dysk jest zabezpieczony przed zapisem";
inline constexpr const char* ReasonNotReady = "dysk nie jest gotowy";
// Followed by the drive ("C:").
inline constexpr const char* ReasonNoDrive = "nie ma dysku ";
inline constexpr const char* ReasonNoSuchDrive = "nie ma takiego dysku";
// Followed by the system's error number.
inline constexpr const char* ReasonSystemCode = "system zgłosił błąd nr ";
inline constexpr const char* ReasonUnknown = "system zgłosił nieznany błąd";
// What the user can do about a failed write, after its sentence.
inline constexpr const char* HintOtherFolder = " Wybierz inny folder.";
inline constexpr const char* HintOtherFolderOrAdministrator =
    " Wybierz inny folder albo uruchom instalator jako administrator.";
inline constexpr const char* HintCloseProgram = " Zamknij ten program i spróbuj ponownie.";
inline constexpr const char* HintFreeSpace = " Zwolnij miejsce albo wybierz inny dysk.";
inline constexpr const char* HintShorterPath = " Wybierz folder o krótszej ścieżce.";
inline constexpr const char* HintOtherDisk = " Wybierz inny dysk.";
// Errors that name no file (OutOfMemory above is the third).
inline constexpr const char* Damaged = "Instalator jest uszkodzony.";
inline constexpr const char* UnsafeName = "Tego instalatora nie można użyć: zawiera plik o niedozwolonej nazwie.";
inline constexpr const char* NotFinished = "Nie udało się dokończyć instalacji: system zgłosił błąd.";

}  // namespace szybki::texts
