// A number in decimal, for messages. Out of line: std::to_string expands its digit loop at each
// call, and the installer's messages have dozens of them.
#pragma once

#include <string>

namespace szybki {

std::string Decimal(long long value);

}  // namespace szybki
