#include "platform/decimal.h"

namespace szybki {

// Digits from the end of a buffer that holds the longest, "-9223372036854775808"; the magnitude
// as unsigned, so that the most negative value needs no case of its own.
std::string Decimal(long long value) {
  char digits[20];
  char* at = digits + sizeof digits;
  unsigned long long magnitude =
      value < 0 ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--at = '-';
  return std::string(at, digits + sizeof digits);
}

}  // namespace szybki
