/*
 * Forwards to std::to_string, so negative values keep their minus sign.
 */
#include "platform/decimal.h"

namespace szybki {

std::string Decimal(long long value) { return std::to_string(value); }

}  // namespace szybki
