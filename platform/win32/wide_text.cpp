// MultiByteToWideChar / WideCharToMultiByte wrapped for std::string.
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace szybki {
namespace {

// Both helpers call the API twice, once for the length and once for the data, with explicit sizes,
// so embedded NULs survive and no terminator is counted. Widen tells failure from an empty text by
// its result, which lets WidenCodePage and WidenMessage fall back to the ANSI code page; Narrow
// returns "" for both.
bool Widen(UINT codePage, DWORD flags, const std::string& text, std::wstring& out) {
  out.clear();
  if (text.empty()) return true;
  const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  return MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n) == n;
}

// `usedDefault` only for CP_ACP: CP_UTF8 takes no such argument.
std::string Narrow(UINT codePage, DWORD flags, const std::wstring& wide, BOOL* usedDefault) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // The measuring call alone asks for the flag; the second call passes null.
  const int n = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, usedDefault);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring WidenUtf8(const std::string& utf8) {
  std::wstring out;
  Widen(CP_UTF8, 0, utf8, out);
  return out;
}

std::wstring WidenAnsi(const std::string& ansi) {
  std::wstring out;
  Widen(CP_ACP, 0, ansi, out);
  return out;
}

std::wstring WidenCodePage(const std::string& text, unsigned codePage) {
  std::wstring out;
  if (codePage != 0 && IsValidCodePage(codePage) && Widen(codePage, 0, text, out)) return out;
  return WidenAnsi(text);
}

std::string NarrowToAnsi(const std::wstring& wide) { return Narrow(CP_ACP, 0, wide, nullptr); }

std::string NarrowToUtf8(const std::wstring& wide) { return Narrow(CP_UTF8, 0, wide, nullptr); }

std::wstring WidenPath(const std::string& path) { return WidenUtf8(path); }

std::string NarrowPath(const std::wstring& wide) { return NarrowToUtf8(wide); }

bool NarrowToAnsiExactly(const std::wstring& wide, std::string& ansi) {
  BOOL usedDefault = FALSE;
  ansi = Narrow(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, &usedDefault);
  // An empty result from a non-empty text means that the conversion failed; an empty text counts
  // as exact.
  return !usedDefault && (wide.empty() || !ansi.empty());
}

std::wstring WidenMessage(const std::string& text) {
  std::wstring out;
  // Without MB_ERR_INVALID_CHARS bad bytes would be replaced and the fallback never reached. A
  // lone 0xB9, for example, is invalid UTF-8, so the whole text is read as ANSI.
  if (Widen(CP_UTF8, MB_ERR_INVALID_CHARS, text, out)) return out;
  return WidenAnsi(text);
}

}  // namespace szybki
