// How a message shows a byte it cannot show as text (a control character, a byte that is not
// UTF-8 or that the code page leaves undefined): "\xNN", so the message stays one readable line.
#pragma once

#include <cstdint>
#include <string>

namespace szybki {

inline void AppendEscapedByte(std::string& out, uint8_t byte) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  out += {'\\', 'x', Hex[byte >> 4], Hex[byte & 15]};
}

}  // namespace szybki
