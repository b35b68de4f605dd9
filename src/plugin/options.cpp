// The option prompts (Run::AskOptions) and the parsing of the angle's answer (ParseInteger).
#include "plugin/options.h"

#include <string>

#include "plugin/frame.h"
#include "plugin/run.h"

namespace gradix {

namespace {

// Quotes the whole answer, leading blanks included, because both callers pass the full text.
[[noreturn]] void Refuse(std::string_view text) {
  std::string message = "'";
  message.append(text);
  message += "' is not a valid integer value";
  throw ConversionFailure(message);
}

// Gives -1 for a character that is no digit in the chosen base, so a letter is refused in decimal.
int DigitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hexadecimal && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hexadecimal && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digits from `from` to the end of `text` in base 10 or 16, capped at `limit` + 1 so that
// no length of input can overflow. Refuses an empty run of digits or any other character.
std::uint64_t Digits(std::string_view text, std::size_t from, bool hexadecimal,
                     std::uint64_t limit) {
  if (from == text.size()) Refuse(text);
  const std::uint64_t base = hexadecimal ? 16 : 10;
  std::uint64_t value = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hexadecimal);
    if (digit < 0) Refuse(text);
    // Growth stops once value exceeds limit, so the largest possible result is 0xFFFFFFFF * 16 +
    // 15, which fits 64 bits. Leading zeros leave value at 0, so their number does not matter.
    if (value <= limit) value = value * base + static_cast<std::uint64_t>(digit);
  }
  if (value > limit) Refuse(text);
  return value;
}

// True when `answer` is the upper-case letter `letter` in either case.
bool IsLetter(std::string_view answer, char letter) {
  return answer.size() == 1 && (answer[0] == letter || answer[0] == letter - 'A' + 'a');
}

// After an empty line, asks `prompt`, answered by one of two upper-case letters in either case:
// `yes` sets `setting`, `no` clears it. An empty answer keeps it; any other keeps it too and
// writes `invalid`.
void AskTwoLetters(Console& console, std::string_view prompt, char yes, char no,
                   std::string_view invalid, bool& setting) {
  std::string answer;
  console.WriteLine();
  console.Write(prompt);
  console.ReadLine(answer);
  if (answer.empty()) return;
  if (IsLetter(answer, yes)) {
    setting = true;
  } else if (IsLetter(answer, no)) {
    setting = false;
  } else {
    console.WriteLine(invalid);
  }
}

}  // namespace

std::int32_t ParseInteger(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size()) Refuse(text);

  const char first = text[at];
  if (first == '$' || first == 'x' || first == 'X' ||
      (first == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X'))) {
    // A sign ahead of the prefix does not reach this branch: -0x1E is read as decimal and refused
    // at the x.
    const std::size_t digits = at + (first == '0' ? 2 : 1);
    // $FFFFFFD3 is 4294967251 here and becomes -45 as a signed value.
    const auto bits = static_cast<std::uint32_t>(Digits(text, digits, true, 0xFFFFFFFFu));
    return static_cast<std::int32_t>(bits);  // two's complement
  }

  const bool negative = first == '-';
  if (first == '+' || first == '-') ++at;
  // The negative range reaches one further, so -2147483648 is accepted and 2147483648 is refused.
  const std::uint64_t magnitude = Digits(text, at, false, negative ? 2147483648u : 2147483647u);
  // Negated in 64 bits, because 2147483648 has no positive 32-bit form.
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                  : static_cast<std::int32_t>(magnitude);
}

void Run::AskOptions() {
  Console& console = outside.console;
  console.WriteLine();
  console.WriteLine(SectionHeader("OPTIONS"));
  console.WriteLine();

  std::string answer;
  console.Write("Angle: ");
  console.ReadLine(answer);
  if (!answer.empty()) Angle = ParseInteger(answer);

  AskTwoLetters(console, "Process All/Selected (A/S): ", 'A', 'S',
                "Invalid answer, will use default (A).", ProcessAll);
  AskTwoLetters(console, "Remove Floor Flag (Y/N): ", 'Y', 'N',
                "Invalid answer, will use default (N).", RemoveFloorFlag);
}

}  // namespace gradix
