// The parsing of the angle's answer at the option prompts (Run::AskOptions, options.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "host/failure.h"

namespace gradix {

// An angle answer that is not a whole number in one of the accepted forms.
class ConversionFailure : public host::Failure {
 public:
  using host::Failure::Failure;
};

// A 32-bit integer from `text`: leading blanks (spaces only), then either an optional sign and
// decimal digits (-2147483648 to 2147483647), or one of the prefixes "$", "x", "X", "0x", "0X"
// and hexadecimal digits (at most FFFFFFFF, taken as two's complement). Nothing may follow the
// last digit. Anything else raises ConversionFailure.
std::int32_t ParseInteger(std::string_view text);

}  // namespace gradix
