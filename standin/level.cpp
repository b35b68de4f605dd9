/*
 * Stores a level as a list of blocks, each either one explicit sector or a run of generated
 * sectors, and answers normals and flags from them. A generated surface is recomputed from its
 * block's seed and its index at each read, so it costs no memory until its flags are written.
 * Every lookup goes through Find, which relies on blocks being appended in sector order. Written
 * flags of generated surfaces go to chunks of 32-bit integers or, for other value types, to a map
 * that reads consult first.
 */
#include "level.h"

#include <algorithm>
#include <limits>

namespace jedsim {

namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kChunkBits = 14;  // 16384 surfaces, 64 KiB of flags per chunk
constexpr std::uint64_t kChunkSize = std::uint64_t{1} << kChunkBits;

// splitmix64: a counter-based generator, the same on every platform and compiler.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

struct Normal {
  double x, y, z;
};

// Written out as literals so that every build hands out the same bits.
constexpr Normal kFloors[] = {{0, 0, 1}};
constexpr Normal kWalls[] = {
    {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0.6, 0.8, 0}, {-0.8, 0.6, 0},
};
constexpr Normal kGentle[] = {  // 5 to 40 degrees from the vertical
    {0.08715574274765817, 0.0, 0.9961946980917455},
    {-0.16636567534280192, 0.19826689127414615, 0.9659258262890683},
    {-0.14454395845259893, -0.39713126196710286, 0.9063077870366499},
    {0.573576436351046, 0.0, 0.8191520442889918},
    {-0.4131759111665348, 0.49240387650610395, 0.766044443118978},
};
constexpr Normal kSteep[] = {  // 50 to 80 degrees
    {0.5416752204197018, 0.5416752204197018, 0.6427876096865394},
    {-0.8528685319524432, 0.15038373318043521, 0.5000000000000001},
    {0.3213938048432699, -0.8830222215594888, 0.3420201433256688},
    {0.696364240320019, 0.6963642403200189, 0.17364817766693041},
};
constexpr Normal kCeilings[] = {
    {0, 0, -1},
    {0.8528685319524433, 0.1503837331804353, -0.4999999999999998},
    {-0.46984631039295416, -0.1710100716628343, -0.8660254037844387},
};

template <std::size_t N>
const Normal& Pick(const Normal (&table)[N], std::uint64_t bits) {
  return table[bits % N];
}

// The surface at `index` (counting every surface of a generated block in level order) of a
// block generated from `seed`.
struct GeneratedSurface {
  double normal[3];
  std::int32_t flags;
};

// The result depends on nothing but the seed and the index, which lets surfaces be recomputed in
// any order. Separate bit ranges of one hash drive the choices: bits 0 to 3 the kind of normal,
// bits 4 to 6 the kind of flags, bits 8 and up the flag value, bits 20 and up the row in the
// normal table.
GeneratedSurface GenerateSurface(std::uint64_t seed, std::uint64_t index) {
  const std::uint64_t h = Mix(Mix(seed) ^ index);
  const std::uint64_t pick = h >> 20;
  const Normal* n;
  // Out of 16 values, 5 give floors, 3 each walls, gentle and steep slopes, and 2 ceilings.
  switch (h % 16) {
    case 0: case 1: case 2: case 3: case 4: n = &Pick(kFloors, pick); break;
    case 5: case 6: case 7: n = &Pick(kWalls, pick); break;
    case 8: case 9: case 10: n = &Pick(kGentle, pick); break;
    case 11: case 12: case 13: n = &Pick(kSteep, pick); break;
    default: n = &Pick(kCeilings, pick); break;
  }
  GeneratedSurface s{{n->x, n->y, n->z}, 0};
  switch ((h >> 4) % 8) {
    case 6:  // negative, odd and even
      // The masked value runs from 0 to 4095, so the flags run from -1 down to -4096.
      s.flags = -1 - static_cast<std::int32_t>((h >> 8) & 0xFFF);
      break;
    case 7:  // any 32-bit value
      s.flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(h >> 32));
      break;
    default:  // small flags, with and without the floor bit
      s.flags = static_cast<std::int32_t>((h >> 8) & 0x3F);
      break;
  }
  return s;
}

}  // namespace

struct Level::Block {
  std::int64_t firstSector = 0;
  std::int64_t sectors = 1;
  bool generated = false;
  // A sector written out one by one.
  std::vector<SurfaceData> surfaces;
  std::optional<Value> nsurfaces;
  // Generated sectors.
  std::int64_t surfacesPerSector = 0;
  std::uint64_t seed = 0;
  std::vector<std::unique_ptr<std::int32_t[]>> flagChunks;
  std::map<std::uint64_t, Value> otherFlags;  // written flags that are not I4

  // Surfaces are numbered through the whole block. With firstSector 1 and 100 surfaces a sector,
  // sector 4322, surface 17 is 4321 * 100 + 17 = 432117, which lies in chunk 26 at offset 6133.
  // Both counts stay below 2^31, so the product fits in 64 bits.
  std::uint64_t Index(std::int64_t sector, std::int64_t surface) const {
    return static_cast<std::uint64_t>(sector - firstSector) *
               static_cast<std::uint64_t>(surfacesPerSector) +
           static_cast<std::uint64_t>(surface);
  }
  // Null means that no I4 flags were written in this chunk's range, so the generated flags still
  // hold.
  const std::int32_t* ChunkOf(std::uint64_t index) const {
    const std::uint64_t c = index >> kChunkBits;
    return c < flagChunks.size() ? flagChunks[c].get() : nullptr;
  }
};

// Defined here, where Block is complete, because destroying the vector of unique_ptr needs the
// full type.
Level::Level() = default;
Level::~Level() = default;

void Level::AddSector() {
  auto block = std::make_unique<Block>();
  block->firstSector = sectorCount_;
  blocks_.push_back(std::move(block));
  ++sectorCount_;
}

bool Level::HasOpenSector() const { return !blocks_.empty() && !blocks_.back()->generated; }

// This and AddSurface work on the last block without a check, so HasOpenSector must be true before
// either is called.
void Level::SetOpenSectorCount(const Value& count) { blocks_.back()->nsurfaces = count; }

void Level::AddSurface(const SurfaceData& surface) { blocks_.back()->surfaces.push_back(surface); }

bool Level::Generate(std::uint64_t sectors, std::uint64_t surfaces, std::uint64_t seed) {
  // Compared with the room left instead of adding first, as a huge `sectors` could wrap the sum
  // around.
  if (sectors > static_cast<std::uint64_t>(kMaxCount - sectorCount_) ||
      surfaces > static_cast<std::uint64_t>(kMaxCount)) {
    return false;
  }
  // An empty block would share its firstSector with the next one and would also close an open
  // sector.
  if (sectors == 0) return true;
  auto block = std::make_unique<Block>();
  block->firstSector = sectorCount_;
  block->sectors = static_cast<std::int64_t>(sectors);
  block->generated = true;
  block->surfacesPerSector = static_cast<std::int64_t>(surfaces);
  block->seed = seed;
  blocks_.push_back(std::move(block));
  sectorCount_ += static_cast<std::int64_t>(sectors);
  return true;
}

const Level::Block& Level::Find(std::int64_t sector) const {
  // Finds the first block that starts after the sector and steps back one. With blocks starting at
  // 0, 1 and 100001, sector 4322 stops at the third and yields the second. The sector must exist:
  // a negative one would step back before the first block.
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), sector,
                             [](std::int64_t s, const auto& b) { return s < b->firstSector; });
  return **(it - 1);
}

Level::Block& Level::Find(std::int64_t sector) {
  return const_cast<Block&>(static_cast<const Level*>(this)->Find(sector));
}

std::int64_t Level::SurfaceCount(std::int64_t sector) const {
  const Block& b = Find(sector);
  return b.generated ? b.surfacesPerSector : static_cast<std::int64_t>(b.surfaces.size());
}

Value Level::NsurfacesAnswer(std::int64_t sector) const {
  const Block& b = Find(sector);
  // The scenario's value may differ from the real count; SurfaceCount ignores it.
  if (b.nsurfaces) return *b.nsurfaces;
  return Value::I4(static_cast<std::int32_t>(SurfaceCount(sector)));
}

Value Level::Normal(std::int64_t sector, std::int64_t surface, int axis) const {
  const Block& b = Find(sector);
  if (!b.generated) return b.surfaces[static_cast<std::size_t>(surface)].normal[axis];
  return Value::R8(GenerateSurface(b.seed, b.Index(sector, surface)).normal[axis]);
}

Value Level::Flags(std::int64_t sector, std::int64_t surface) const {
  const Block& b = Find(sector);
  if (!b.generated) return b.surfaces[static_cast<std::size_t>(surface)].flags;
  const std::uint64_t index = b.Index(sector, surface);
  // The map comes before the chunk, because writing a value that is not I4 leaves any older I4 in
  // the chunk.
  if (auto it = b.otherFlags.find(index); it != b.otherFlags.end()) return it->second;
  if (const std::int32_t* chunk = b.ChunkOf(index)) return Value::I4(chunk[index % kChunkSize]);
  return Value::I4(GenerateSurface(b.seed, index).flags);
}

void Level::SetFlags(std::int64_t sector, std::int64_t surface, const Value& flags) {
  Block& b = Find(sector);
  if (!b.generated) {
    b.surfaces[static_cast<std::size_t>(surface)].flags = flags;
    return;
  }
  const std::uint64_t index = b.Index(sector, surface);
  if (flags.vt != VT_I4) {
    b.otherFlags[index] = flags;
    return;
  }
  // Without this, an earlier value of another type would go on hiding the new I4.
  b.otherFlags.erase(index);
  const std::uint64_t c = index >> kChunkBits;
  if (c >= b.flagChunks.size()) b.flagChunks.resize(c + 1);
  if (!b.flagChunks[c]) {
    const std::uint64_t total =
        static_cast<std::uint64_t>(b.sectors) * static_cast<std::uint64_t>(b.surfacesPerSector);
    const std::uint64_t first = c << kChunkBits;
    b.flagChunks[c] = std::make_unique<std::int32_t[]>(kChunkSize);
    // Flags trusts every entry of an allocated chunk, so the neighbours of the written surface
    // must get their generated flags first or they would read as 0. The last chunk may be partial:
    // with 20000 surfaces, chunk 1 starts at 16384 and fills 3616 entries.
    for (std::uint64_t i = 0; i < kChunkSize && first + i < total; ++i) {
      b.flagChunks[c][i] = GenerateSurface(b.seed, first + i).flags;
    }
  }
  b.flagChunks[c][index % kChunkSize] = static_cast<std::int32_t>(flags.integer);
}

}  // namespace jedsim
