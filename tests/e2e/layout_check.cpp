// e2e_layout: checks a running installer's dialog against the dialog's table at the screen's
// density: the client area and every control where the table puts them, scaled, and no text cut
// off, neither by its control nor by the form's edge nor, for the caption, by the title bar's
// buttons. Texts are measured with GetTextExtentPoint32W in the fonts the table gives (font
// handles do not cross processes). Prints one line per control; exit code 0 when all fit, 1 when
// something does not, 2 when no dialog came.
//
//   e2e_layout [--start INSTALLER.exe] [--dpi EXPECTED] [--long-title]
//
// --long-title: the installer carries a packager's title longer than the caption's room, so the
// title bar may shorten the caption; Label1 must still show all of it above Edit1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/dialog/dialog_layout.h"
#include "tests/e2e/installer_session.h"

namespace {

using namespace szybki;
using app::ControlId;

constexpr int Tolerance = 1;
int failures = 0;

void Report(bool ok, const char* what, const std::wstring& detail) {
  if (!ok) ++failures;
  std::string utf8(detail.size() * 3 + 1, '\0');
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, detail.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  std::printf("%s %-12s %s\n", ok ? "ok  " : "FAIL", what, utf8.c_str());
}

bool Near(int value, int expected) { return std::abs(value - expected) <= Tolerance; }

// The density the installer's window is drawn at; this process is made aware of it too, so that
// Windows reports the other window's coordinates unscaled.
int DialogDpi(HWND dialog) {
  SetProcessDPIAware();
  using ForWindow = UINT(WINAPI*)(HWND);
  if (auto forWindow = reinterpret_cast<ForWindow>(
          reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")))) {
    if (UINT dpi = forWindow(dialog)) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The font the table gives a control: MS Sans Serif at height -11 (the title -13, the two
// buttons bold), at the density.
HFONT TableFont(ControlId id, int dpi) {
  const int height = id == app::Label3Id ? -13 : -11;
  const bool bold = id == app::Button1Id || id == app::Button2Id;
  return CreateFontW(app::ScaleToDpi(height, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}

// A control's rectangle in the form's client coordinates.
RECT BoundsIn(HWND form, HWND control) {
  RECT bounds{};
  GetWindowRect(control, &bounds);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&bounds), 2);
  return bounds;
}

std::wstring Describe(const RECT& r) {
  return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L"x" +
         std::to_wstring(r.bottom - r.top);
}

// Labels size themselves to their text: only their corner (and a word-wrapped one's width) is the table's.
app::LayoutBox TableBox(ControlId id) {
  for (const app::Placement& place : app::Form1Layout)
    if (place.id == id) return place.box;
  return {};
}

const int LabelTop = TableBox(app::Label1Id).top;

bool SizesToText(ControlId id) { return id == app::Label1Id || id == app::Label2Id || id == app::Label3Id; }

// `lower`: how much lower than the table the controls below Label1 stand, for a title that takes
// more lines than Label1's room.
void CheckPlace(HWND form, const app::Placement& place, int dpi, int lower) {
  const RECT bounds = BoundsIn(form, GetDlgItem(form, place.id));
  app::LayoutBox want = app::ScaleToDpi(place.box, dpi);
  if (place.box.top > LabelTop) want.top += lower;
  bool ok = Near(bounds.left, want.left) && Near(bounds.top, want.top);
  if (!SizesToText(place.id)) {
    ok = ok && Near(bounds.right - bounds.left, want.width) && Near(bounds.bottom - bounds.top, want.height);
  }
  const std::wstring text = e2e::WindowText(GetDlgItem(form, place.id));
  Report(ok, "place",
         Describe(bounds) + L" (table: " + std::to_wstring(want.left) + L"," + std::to_wstring(want.top) + L" " +
             std::to_wstring(want.width) + L"x" + std::to_wstring(want.height) + L") " + text);
}

// Room for text inside a control: what the form shows of it, less the check box's box, the edit
// box's margins or the group box's inset.
RECT TextRoom(HWND form, HWND control, ControlId id, int dpi) {
  RECT room = BoundsIn(form, control);
  RECT client{};
  GetClientRect(form, &client);
  IntersectRect(&room, &room, &client);
  if (id == app::CheckBox1Id || id == app::CheckBox2Id) room.left += app::ScaleToDpi(16, dpi);
  if (id == app::GroupBox1Id) room.left += 9, room.right -= 2;
  if (id == app::Edit1Id) {
    const LRESULT margins = SendMessageW(control, EM_GETMARGINS, 0, 0);
    room.left += 2 + LOWORD(margins);  // the sunken edge, then the margins
    room.right -= 2 + HIWORD(margins);
  }
  return room;
}

void CheckText(HWND form, ControlId id, int dpi) {
  HWND control = GetDlgItem(form, id);
  const std::wstring text = e2e::WindowText(control);
  if (text.empty()) return;
  const RECT room = TextRoom(form, control, id, dpi);
  HDC dc = GetDC(nullptr);
  HFONT font = TableFont(id, dpi);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The label wraps at its own width; its lines must fit what the form shows of it.
  RECT own{};
  GetClientRect(control, &own);
  RECT wrapped{0, 0, own.right, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &wrapped,
            DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  const int width = room.right - room.left, height = room.bottom - room.top;
  // The word-wrapped label may take several lines, each of which must fit; the others take one.
  const bool ok =
      id == app::Label1Id ? wrapped.right <= width && wrapped.bottom <= height : size.cx <= width && size.cy <= height;
  Report(ok, "text",
         std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy) + L" in " + std::to_wstring(width) + L"x" +
             std::to_wstring(height) + L": " + text);
}

// A word-wrapped Label1 may take more lines for a long title, but never reach down to Edit1.
void CheckLabel1AboveEdit1(HWND form) {
  const RECT label = BoundsIn(form, GetDlgItem(form, app::Label1Id));
  const RECT edit = BoundsIn(form, GetDlgItem(form, app::Edit1Id));
  Report(label.bottom <= edit.top, "Label1",
         L"ends at " + std::to_wstring(label.bottom) + L", Edit1 begins at " + std::to_wstring(edit.top));
}

// The caption, in the title bar's font, beside the icon and the close button. With a packager's
// long title the title bar may shorten it, as Windows does any caption wider than its window;
// Label1 then shows the whole title.
void CheckCaption(HWND form, int dpi, bool mayShorten) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const std::wstring caption = e2e::WindowText(form);
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  RECT window{}, client{};
  GetWindowRect(form, &window);
  GetClientRect(form, &client);
  const int room = client.right - GetSystemMetrics(SM_CXSMICON) - metrics.iCaptionWidth - app::ScaleToDpi(8, dpi);
  const bool fits = size.cx <= room;
  const bool named = caption.starts_with(L"Szybki Instalator ");
  Report((fits || mayShorten) && named, "caption",
         std::to_wstring(size.cx) + L" in " + std::to_wstring(room) +
             (fits ? L": " : L" (shortened by the title bar): ") + caption);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<e2e::InstallerSession> started;
  int expectedDpi = 0;
  bool longTitle = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--long-title") longTitle = true;
    if (i + 1 >= argc) continue;
    if (option == "--start") started.emplace(argv[++i]);
    if (option == "--dpi") expectedDpi = std::atoi(argv[++i]);
  }
  std::optional<e2e::InstallerSession> attached = started ? std::nullopt : e2e::InstallerSession::Attach();
  e2e::InstallerSession* session = started ? &*started : attached ? &*attached : nullptr;
  // A started installer may carry a title of its own; the demo's is found by the default caption.
  HWND form =
      session != nullptr ? session->WaitForDialog(20000, started ? nullptr : e2e::DefaultDialogCaption) : nullptr;
  if (form == nullptr) {
    std::fprintf(stderr, "e2e_layout: no installer dialog came\n");
    return 2;
  }
  Sleep(500);  // the labels fit themselves to their texts once shown
  const int dpi = DialogDpi(form);
  Report(expectedDpi == 0 || dpi == expectedDpi, "density",
         std::to_wstring(dpi) + L" DPI" + (expectedDpi ? L" (expected " + std::to_wstring(expectedDpi) + L")" : L""));
  // A title of more lines than Label1's room lowers what is below it and grows the form as much.
  const RECT label = BoundsIn(form, GetDlgItem(form, app::Label1Id));
  const int lower =
      app::LabelOverflow(label.bottom - label.top, label.top, app::ScaleToDpi(TableBox(app::Edit1Id), dpi).top);
  if (lower > 0) std::printf("layout: Label1 needs %d pixels more; what is below it is that much lower\n", lower);
  RECT client{};
  GetClientRect(form, &client);
  app::LayoutBox want = app::ScaleToDpi(app::Form1Client, dpi);
  want.height += lower;
  Report(Near(client.right, want.width) && Near(client.bottom, want.height), "client area",
         std::to_wstring(client.right) + L"x" + std::to_wstring(client.bottom) + L" (table: " +
             std::to_wstring(want.width) + L"x" + std::to_wstring(want.height) + L")");
  for (const app::Placement& place : app::Form1Layout) CheckPlace(form, place, dpi, lower);
  for (const app::Placement& place : app::Form1Layout) CheckText(form, place.id, dpi);
  CheckLabel1AboveEdit1(form);
  CheckCaption(form, dpi, longTitle);
  std::printf("%s\n", failures == 0 ? "layout: everything where the table puts it, no text cut off"
                                    : "layout: something does not fit");
  return failures == 0 ? 0 : 1;
}
