// The editor's objects (application, level, sector, surface, and the member-less objects that a
// DISPATCH value hands out), each an IDispatch with its own reference count, and the world they
// share: the scenario, the level, the map mode, the log and the table of live objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "log.h"
#include "members.h"
#include "scenario.h"

namespace jedsim {

class Object;

// The key of a surface in World::surfaces; sorting by it gives level order.
inline std::uint64_t SurfaceKey(std::int64_t sector, std::int64_t surface) {
  return static_cast<std::uint64_t>(sector) << 32 | static_cast<std::uint32_t>(surface);
}

// Everything behind one application object. The application object and every object fetched
// from it share ownership of it, so the level outlives the application object while a client
// still holds a sector or a surface.
struct World {
  Scenario scenario;
  Value mapMode;
  std::unique_ptr<Log> log;  // null: no log
  std::uint64_t invokes = 0;
  // For each of the scenario's `fail` lines: the calls counted so far of the member and objects
  // it names (a line that fails every call counts none).
  std::vector<std::uint64_t> failCounts;
  std::uint64_t dummiesMade = 0;
  // Live objects, one per index; an object leaves the table when it is freed.
  Object* app = nullptr;
  Object* level = nullptr;
  std::unordered_map<std::int64_t, Object*> sectors;
  std::unordered_map<std::uint64_t, Object*> surfaces;  // by SurfaceKey
  std::unordered_map<std::uint64_t, Object*> dummies;
  // The editor has quit (a scenario's `quit`): every call fails, and nothing is logged.
  bool quit = false;

  void Line(std::string_view text) {
    if (log) log->Line(text);
  }
};

class Object final : public IDispatch {
 public:
  using Kind = ObjectKind;

  // The object of that kind and index, from the table or new, with one reference for the
  // caller. A dummy is always new.
  static Object* Get(const std::shared_ptr<World>& world, Kind kind, std::int64_t sector = 0,
                     std::int64_t surface = 0);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                          DISPID* rgDispId) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                   DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                   EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  Kind GetKind() const { return kind_; }
  std::int64_t Sector() const { return sector_; }
  std::int64_t Surface() const { return surface_; }
  ULONG References() const { return refs_.load(); }
  World& GetWorld() { return *world_; }

  // "app", "level", "sector2", "surface0.3", "dummy1".
  std::string Name() const;

  // The Object behind an IDispatch, or null for a foreign object.
  static Object* FromDispatch(IDispatch* dispatch);

 private:
  Object(std::shared_ptr<World> world, Kind kind, std::int64_t sector, std::int64_t surface);
  ~Object();
  static void Forget(World& w, Kind kind, std::int64_t sector, std::int64_t surface);
  void Forget();    // leaves the table and logs `free`
  void LogEnd();    // `end` and the state lines, when the application object goes

  std::shared_ptr<World> world_;
  Kind kind_;
  std::int64_t sector_;
  std::int64_t surface_;
  std::atomic<ULONG> refs_{1};
  bool released_ = false;
};

// The application object of a new world, with one reference for the caller; writes
// `create app`.
Object* NewApp(std::shared_ptr<World> world);

}  // namespace jedsim
