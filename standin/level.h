// The level that the editor holds: its sectors and their surfaces, with each surface's normal and
// flags. Sectors written out one by one in a scenario are kept as they are; generated sectors
// are kept as a formula (a few numbers per block of sectors), and only the flags that a client
// changes take memory, 4 bytes a surface in chunks allocated as they are first written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "value.h"

namespace jedsim {

struct SurfaceData {
  Value normal[3];  // x, y, z
  Value flags;
};

class Level {
 public:
  Level();
  ~Level();
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // Building, as a scenario is read.
  void AddSector();
  bool HasOpenSector() const;  // a sector written out one by one is the last one
  void SetOpenSectorCount(const Value& count);
  void AddSurface(const SurfaceData& surface);
  // False when the level would exceed 2^31 - 1 sectors or a sector 2^31 - 1 surfaces.
  bool Generate(std::uint64_t sectors, std::uint64_t surfaces, std::uint64_t seed);

  std::int64_t SectorCount() const { return sectorCount_; }
  // The real number of surfaces of a sector; the sector must exist.
  std::int64_t SurfaceCount(std::int64_t sector) const;
  // What "nsurfaces" answers: the scenario's value, or the number of surfaces as I4.
  Value NsurfacesAnswer(std::int64_t sector) const;

  // The surface must exist.
  Value Normal(std::int64_t sector, std::int64_t surface, int axis) const;
  Value Flags(std::int64_t sector, std::int64_t surface) const;
  void SetFlags(std::int64_t sector, std::int64_t surface, const Value& flags);

 private:
  struct Block;
  const Block& Find(std::int64_t sector) const;
  Block& Find(std::int64_t sector);

  std::vector<std::unique_ptr<Block>> blocks_;
  std::int64_t sectorCount_ = 0;
};

}  // namespace jedsim
