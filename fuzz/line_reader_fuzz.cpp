// The console line reader: the same bytes, delivered in chunks of random sizes, must give the
// same lines (and the same end of input) as when delivered in whole blocks, and both must match
// a model of the line grammar: a CR ends a line and swallows one LF directly after it, an LF
// anywhere else is an ordinary character, Ctrl-Z or the end of the bytes ends the last line and
// the input, after which every read gives an empty line.
//
// The first eight bytes seed the chunk sizes; the rest is the input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/console.h"

namespace {

using Lines = std::vector<std::string>;

// The lines of `input`; the input ends with the last of them.
Lines Model(std::string_view input) {
  Lines lines;
  std::string current;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == 26) {
      lines.push_back(current);
      return lines;
    }
    if (c == '\r') {
      lines.push_back(current);
      current.clear();
      if (i + 1 < input.size() && input[i + 1] == '\n') ++i;
      continue;
    }
    current += c;
  }
  lines.push_back(current);
  return lines;
}

// Hands the input out in whole blocks (as much as asked for), or in chunks whose sizes come
// from a small generator; a pick of 0 from the generator also means "as much as asked for".
class ChunkedSource final : public gradix::ByteSource {
 public:
  ChunkedSource(std::string_view input, bool random, std::uint64_t seed)
      : input_(input), random_(random), state_(seed | 1) {}

  std::size_t Read(char* buffer, std::size_t capacity) override {
    if (capacity == 0 || capacity > gradix::kConsoleBlock) std::abort();
    if (ended_ || sealed_) std::abort();  // the reader must not read again after the end of input
    if (at_ == input_.size()) {
      ended_ = true;
      return 0;
    }
    std::size_t size = capacity;
    if (random_) {
      state_ ^= state_ << 13;
      state_ ^= state_ >> 7;
      state_ ^= state_ << 17;
      const std::size_t pick = state_ % (capacity + 1);
      if (pick != 0) size = pick;
    }
    size = std::min(size, input_.size() - at_);
    std::memcpy(buffer, input_.data() + at_, size);
    at_ += size;
    return size;
  }

  // From now on any read is a fault: the reader has given every line of the input.
  void Seal() { sealed_ = true; }
  // True when the reader has taken the input up to its end: the Ctrl-Z at `ctrlZ`, or, without
  // one (npos), the end of the bytes.
  bool Exhausted(std::size_t ctrlZ) const {
    return ctrlZ == std::string_view::npos ? ended_ : at_ > ctrlZ;
  }

 private:
  std::string_view input_;
  bool random_;
  std::uint64_t state_;
  std::size_t at_ = 0;
  bool ended_ = false;
  bool sealed_ = false;
};

// Reads as many lines as the model gives. The input must then have ended exactly there: the
// reader has taken it to its end, and the extra reads give empty lines without touching the
// source again.
Lines ReadAll(ChunkedSource& source, std::size_t expected, std::size_t ctrlZ) {
  gradix::LineReader reader(source);
  Lines lines;
  std::string line = "left over";
  while (lines.size() < expected) {
    reader.ReadLine(line);
    lines.push_back(line);
  }
  if (!source.Exhausted(ctrlZ)) std::abort();
  source.Seal();
  for (int i = 0; i < 2; ++i) {
    reader.ReadLine(line);
    if (!line.empty()) std::abort();
  }
  return lines;
}

[[noreturn]] void Mismatch(const char* what, const Lines& want, const Lines& got) {
  std::fprintf(stderr, "line reader: %s: %zu lines expected, %zu read\n", what, want.size(),
               got.size());
  for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
    if (i < want.size() && i < got.size() && want[i] == got[i]) continue;
    std::fprintf(stderr, "first difference at line %zu\n", i + 1);
    break;
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t seed = 0;
  const std::size_t seedBytes = std::min<std::size_t>(size, 8);
  std::memcpy(&seed, data, seedBytes);
  const std::string_view input(reinterpret_cast<const char*>(data) + seedBytes, size - seedBytes);

  const Lines want = Model(input);
  const std::size_t ctrlZ = input.find('\x1a');
  ChunkedSource blocks(input, false, 0);
  const Lines inBlocks = ReadAll(blocks, want.size(), ctrlZ);
  if (inBlocks != want) Mismatch("whole blocks", want, inBlocks);
  ChunkedSource chunks(input, true, seed * 0x9E3779B97F4A7C15ull);
  const Lines inChunks = ReadAll(chunks, want.size(), ctrlZ);
  if (inChunks != want) Mismatch("random chunks", want, inChunks);
  return 0;
}
