// Conversions between the program's 8-bit texts and the UTF-16 that the W functions of Win32 take.
// The program's own Polish texts are UTF-8, and so are paths, registry texts and link names.
#pragma once

#include <string>

namespace szybki {

std::wstring WidenUtf8(const std::string& utf8);
std::wstring WidenAnsi(const std::string& ansi);
// A text of that Windows code page (0: the ANSI one); a code page this Windows lacks is taken as
// the ANSI one.
std::wstring WidenCodePage(const std::string& text, unsigned codePage);
std::string NarrowToAnsi(const std::wstring& wide);
// A path, registry text or link name (UTF-8) as the W functions take it, and back.
std::wstring WidenPath(const std::string& path);
std::string NarrowPath(const std::wstring& wide);
std::string NarrowToUtf8(const std::wstring& wide);
// The ANSI form, false when a character has none (no best-fit substitutes are made).
bool NarrowToAnsiExactly(const std::wstring& wide, std::string& ansi);

// Messages from the core may mix our UTF-8 wording with ANSI file names: UTF-8 when the bytes
// are valid UTF-8, otherwise the ANSI code page.
std::wstring WidenMessage(const std::string& text);

}  // namespace szybki
