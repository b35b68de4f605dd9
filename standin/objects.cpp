/*
 * Answers COM clients that drive the simulated editor: GetIDsOfNames turns a name into a dispatch
 * id, and Invoke takes that id through scripted failures, argument rules and the member's handler,
 * then logs the call with its outcome. The objects fetched from one application share a World,
 * whose tables hold plain pointers without a reference, so an object is found again while somebody
 * holds it and takes its entry out when its last reference goes. A scripted quit marks the World,
 * after which lookups and calls are refused and nothing more is logged. C++ exceptions in both
 * entry points end as a status, since none may cross a COM boundary.
 */
#include "objects.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "boundary.h"
#include "com_ptr.h"
#include "jedsim.h"

namespace jedsim {

namespace {

// Counts over all worlds of the process; the constructor and the destructor are the places that
// change it.
std::atomic<long> gLiveObjects{0};

// What the editor does once it has quit (a scenario's `quit`), after its log's last line.
void (*gQuitAction)() = nullptr;

// What a call answers that meets an editor that has quit, as a client's proxy answers for a
// server that has gone.
const HRESULT kQuitStatus = HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);

// Answered only by the editor's own objects, to tell them from a client's.
const IID kObjectIid = {0x3c1f9a62, 0x8d4e, 0x4b57, {0x9e, 0x21, 0x5a, 0x7c, 0x0d, 0x43, 0xb8, 0x16}};

// Indices are compared only for sectors and surfaces; Any takes every object, dummies included.
bool Matches(const ObjectPattern& p, const Object& o) {
  using K = ObjectPattern::Kind;
  switch (p.kind) {
    case K::Any: return true;
    case K::App: return o.GetKind() == Object::Kind::App;
    case K::Level: return o.GetKind() == Object::Kind::Level;
    case K::Sector: return o.GetKind() == Object::Kind::Sector && o.Sector() == p.sector;
    case K::Surface:
      return o.GetKind() == Object::Kind::Surface && o.Sector() == p.sector &&
             o.Surface() == p.surface;
  }
  return false;
}

void AppendObject(std::string& out, IDispatch* dispatch) {
  out += "DISPATCH:";
  if (dispatch == nullptr) {
    out += "null";
  } else if (Object* o = Object::FromDispatch(dispatch)) {
    // One of the editor's own objects shows its log name, as in DISPATCH:sector0.
    out += o->Name();
  } else {
    out += "foreign";
  }
}

// An argument as the log shows it: `&` for every reference on the way to the value.
void AppendArg(std::string& out, const VARIANT& v) {
  const RefChain chain = FollowRefs(v);
  out.append(static_cast<std::size_t>(chain.refs), '&');
  switch (chain.end) {
    // chain.refs leaves out the reference that failed, so its own `&` is added here: a reference
    // to a null reference has refs 1 and reads &&(null).
    case RefChain::End::NullRef: out += "&(null)"; return;
    case RefChain::End::TooDeep: out += "&..."; return;
    case RefChain::End::Reached: break;
  }
  const VARIANT& last = *chain.last;
  const VARTYPE base = static_cast<VARTYPE>(last.vt & ~VT_BYREF);
  // The chain ends at a VARIANT that may still refer to a plain value. That last step gets its `&`
  // here, so a VT_BYREF | VT_I4 holding 4 reads &I4:4.
  if ((last.vt & VT_BYREF) != 0) {
    out += '&';
    if (base == VT_DISPATCH) return AppendObject(out, *last.ppdispVal);
  } else if (base == VT_DISPATCH) {
    return AppendObject(out, last.pdispVal);
  }
  // Only the type is shown; the interface behind it is not called.
  if (base == VT_UNKNOWN) {
    out += "UNKNOWN";
    return;
  }
  Value value;
  if (ValueFromVariant(last, value)) {
    AppendValue(out, value);
  } else {
    // The by-reference bit is already out of base, because `&` shows it: an array type 0x2003
    // reads VT:0x00002003.
    out += "VT:";
    AppendHex(out, base);
  }
}

// An exception of the editor's, from the scenario's source ("jedsim" unless it names another).
HRESULT Raise(EXCEPINFO* excep, const OleString& source, const OleString& text) {
  // The structure is overwritten whole, because a caller may leave anything in it and would
  // otherwise follow stale pointers. Both strings then belong to the caller, who frees them.
  if (excep != nullptr) {
    *excep = EXCEPINFO{};
    excep->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    excep->bstrSource = SysAllocStringLen(source.data(), static_cast<UINT>(source.size()));
    excep->scode = E_FAIL;
  }
  // A caller that passed no EXCEPINFO still gets this status, only without the text.
  return DISP_E_EXCEPTION;
}

// The first `fail` line that reaches this Invoke of `member` on `o` (null: none). Every line
// that counts the calls of that member on that object counts this one, reached or not.
const FailRule* FailRuleFor(World& w, const Object& o, const Member& member, bool write) {
  using Which = CallPattern::Kind;
  const std::vector<FailRule>& rules = w.scenario.fails;
  // The first call fills the counts with zeros; with the number of rules unchanged, later calls
  // keep them as they are.
  w.failCounts.resize(rules.size());
  const FailRule* reached = nullptr;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const FailRule& rule = rules[r];
    // UnknownName rules act on the name lookup in GetIDsOfNames, so a call by id passes them by.
    if (rule.how.kind == ScriptedFailure::Kind::UnknownName || !Matches(rule.object, o) ||
        !EqualsIgnoreCase(rule.member, member.name)) {
      continue;
    }
    bool hit = rule.which.kind == Which::Every;
    // A call raises the count only if the rule counts its kind. With `read 2`, the calls read,
    // write, read count 1, 1, 2, and the third call is the hit.
    if (rule.which.kind == Which::Call || rule.which.kind == (write ? Which::Write : Which::Read)) {
      hit = ++w.failCounts[r] == rule.which.nth;
    }
    // The loop goes on after a hit: returning here would leave this call out of the counts of the
    // rules further down.
    if (hit && reached == nullptr) reached = &rule;
  }
  return reached;
}

// Only an exception fills *excep. A plain status may even be a success code: 0x00000001 reaches
// the client as S_FALSE.
HRESULT Apply(const ScriptedFailure& how, const OleString& source, EXCEPINFO* excep) {
  switch (how.kind) {
    case ScriptedFailure::Kind::Exception: return Raise(excep, source, how.text);
    case ScriptedFailure::Kind::Quit: return kQuitStatus;
    case ScriptedFailure::Kind::UnknownName:
    case ScriptedFailure::Kind::Status: break;
  }
  return how.status;
}

}  // namespace

Object::Object(std::shared_ptr<World> world, Kind kind, std::int64_t sector, std::int64_t surface)
    : world_(std::move(world)), kind_(kind), sector_(sector), surface_(surface) {
  // refs_ already starts at 1, the reference of whoever asked for the object.
  ++gLiveObjects;
}

Object::~Object() { --gLiveObjects; }

// Finds the table slot for the kind and indices, then either adds a reference to the object there
// or makes one and enters it. The slot itself holds no reference, so it must be emptied before the
// object is deleted.
Object* Object::Get(const std::shared_ptr<World>& world, Kind kind, std::int64_t sector,
                    std::int64_t surface) {
  World& w = *world;
  Object** slot = nullptr;
  switch (kind) {
    // No slot: an application object is always made new, and NewApp records it in the world.
    case Kind::App: break;
    case Kind::Level: slot = &w.level; break;
    // operator[] enters a null pointer for a missing index, which gives `slot` a place to point at
    // before the object exists.
    case Kind::Sector: slot = &w.sectors[sector]; break;
    case Kind::Surface:
      slot = &w.surfaces[SurfaceKey(sector, surface)];
      break;
    case Kind::Dummy:
      // A dummy has no index of its own, so its serial number stands in sector_. Counting up first
      // makes the first one dummy1, and a new number finds an empty slot.
      sector = static_cast<std::int64_t>(++w.dummiesMade);
      slot = &w.dummies[static_cast<std::uint64_t>(sector)];
      break;
  }
  if (slot != nullptr && *slot != nullptr) {
    (*slot)->AddRef();
    return *slot;
  }
  Object* o;
  try {
    o = new Object(world, kind, sector, surface);
  } catch (...) {
    if (slot != nullptr) Forget(w, kind, sector, surface);  // no empty entry left behind
    throw;
  }
  if (slot != nullptr) *slot = o;
  return o;
}

Object* NewApp(std::shared_ptr<World> world) {
  World& w = *world;
  Object* app = Object::Get(world, Object::Kind::App);
  // Get keeps no entry for this kind, so the pointer is set here; Forget clears it again.
  w.app = app;
  w.Line("create app");
  return app;
}

std::string Object::Name() const {
  switch (kind_) {
    case Kind::App: return "app";
    case Kind::Level: return "level";
    case Kind::Sector: return "sector" + std::to_string(sector_);
    case Kind::Surface: return "surface" + std::to_string(sector_) + "." + std::to_string(surface_);
    // For a dummy, sector_ is the serial number that Get gave it.
    case Kind::Dummy: return "dummy" + std::to_string(sector_);
  }
  return "?";
}

// Asks for an interface id that only Object answers, so a client's own IDispatch fails the query
// and is told apart without a cast on trust.
Object* Object::FromDispatch(IDispatch* dispatch) {
  void* p = nullptr;
  if (dispatch == nullptr || FAILED(dispatch->QueryInterface(kObjectIid, &p)) || p == nullptr) {
    return nullptr;
  }
  // The caller's reference keeps the object alive; the one that QueryInterface added goes.
  const ComPtr<IDispatch> added(static_cast<IDispatch*>(p));
  // The pointer returned carries no reference of its own and is good only while the caller keeps
  // `dispatch`. The cast undoes the one in QueryInterface, which stores `this` as an IDispatch.
  return static_cast<Object*>(added.Get());
}

HRESULT STDMETHODCALLTYPE Object::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  // All three ids get the same pointer, as COM demands for IUnknown, by which clients compare
  // identity.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, kObjectIid)) {
    AddRef();
    *ppvObject = static_cast<IDispatch*>(this);
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE Object::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE Object::Release() {
  // The count is kept in a local because the object may be gone by the time it is returned.
  const ULONG left = --refs_;
  if (left == 0) {
    // Forget needs the name and the world, so it runs before the delete. Deleting the last object
    // of a world also ends the World and its log.
    try {
      Forget();
    } catch (...) {
      // A log line that could not be formatted is lost; the object goes all the same.
    }
    delete this;
  }
  return left;
}

// Works from the key alone, so Get can also use it to take back a slot whose object was never
// made.
void Object::Forget(World& w, Kind kind, std::int64_t sector, std::int64_t surface) {
  switch (kind) {
    case Kind::App: w.app = nullptr; break;
    case Kind::Level: w.level = nullptr; break;
    case Kind::Sector: w.sectors.erase(sector); break;
    case Kind::Surface:
      w.surfaces.erase(SurfaceKey(sector, surface));
      break;
    case Kind::Dummy: w.dummies.erase(static_cast<std::uint64_t>(sector)); break;
  }
}

void Object::Forget() {
  World& w = *world_;
  // The entry goes before the log line, which may throw; the other way round, a table could keep a
  // pointer to a deleted object.
  Forget(w, kind_, sector_, surface_);
  // There is no log if none was opened or once the editor has quit.
  if (!w.log) return;
  w.log->Line("free " + Name());
  if (kind_ == Kind::App) LogEnd();
}

void Object::LogEnd() {
  World& w = *world_;
  Log& log = *w.log;
  log.Line("end");
  auto held = [&log](const Object* o) {
    log.Line("held " + o->Name() + " " + std::to_string(o->References()));
  };
  // The tables are unordered; the log lists each in the order of its indices.
  auto heldInOrder = [&held](const auto& table) {
    // The decay strips the const reference from the table's type so that its key type can be
    // named.
    std::vector<std::pair<typename std::decay_t<decltype(table)>::key_type, Object*>> sorted(
        table.begin(), table.end());
    // Keys are unique, so the pointers never decide the order. Surfaces sort by sector first:
    // surface0.5 has key 5, surface1.0 has key 4294967296.
    std::sort(sorted.begin(), sorted.end());
    for (const auto& entry : sorted) held(entry.second);
  };
  if (w.level) held(w.level);
  heldInOrder(w.sectors);
  heldInOrder(w.surfaces);
  heldInOrder(w.dummies);
  log.Line("mapmode " + FormatValue(w.mapMode));
  const Level& level = *w.scenario.level;
  std::string line;
  for (std::int64_t s = 0; s < level.SectorCount(); ++s) {
    const std::int64_t count = level.SurfaceCount(s);
    for (std::int64_t i = 0; i < count; ++i) {
      // Assigning starts the line afresh and reuses the buffer of the surface before it.
      line = "surface ";
      line += std::to_string(s);
      line += ' ';
      line += std::to_string(i);
      line += " flags ";
      AppendValue(line, level.Flags(s, i));
      log.Line(line);
    }
  }
}

// Zero tells clients that there is no type information, so they must work through names and ids.
HRESULT STDMETHODCALLTYPE Object::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo == nullptr) return E_INVALIDARG;
  *pctinfo = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Object::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo != nullptr) *ppTInfo = nullptr;
  // With a count of zero, every index is out of range.
  return DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE Object::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                                LCID, DISPID* rgDispId) {
  if (rgszNames == nullptr || rgDispId == nullptr || cNames == 0) return E_INVALIDARG;
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  try {
    World& w = *world_;
    if (w.quit) return kQuitStatus;
    const OLECHAR* name = rgszNames[0];
    const Member* member = nullptr;
    if (name != nullptr) {
      bool refused = false;
      for (const FailRule& rule : w.scenario.fails) {
        // A refused name leaves `member` null and is answered like one that does not exist.
        if (rule.how.kind == ScriptedFailure::Kind::UnknownName && Matches(rule.object, *this) &&
            EqualsIgnoreCase(name, rule.member)) {
          refused = true;
          break;
        }
      }
      if (!refused) member = FindMember(kind_, name);
    }
    // All ids are set first, so the names after the first stay unknown: getsector with an argument
    // name gives 12 and DISPID_UNKNOWN.
    for (UINT k = 0; k < cNames; ++k) rgDispId[k] = DISPID_UNKNOWN;
    if (member != nullptr) rgDispId[0] = DispatchIdOf(*member);
    if (w.log) {
      std::string line = "lookup " + Name() + " ";
      if (name != nullptr) {
        std::size_t length = 0;
        while (name[length] != 0) ++length;
        AppendUtf8(line, name, length);
      }
      if (member == nullptr || cNames != 1) line += " unknown";
      w.log->Line(line);
    }
    // The editor's members take no named arguments, so a lookup of argument names fails.
    return member != nullptr && cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  } catch (...) {
    return FailureStatus();
  }
}

HRESULT STDMETHODCALLTYPE Object::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                         DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                         EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  try {
    World& w = *world_;
    if (w.quit) return kQuitStatus;
    // Counts from 1 and includes calls that are refused further down, so `failat 3` means the
    // third Invoke on any object of this world.
    const std::uint64_t number = ++w.invokes;
    const Member* member = FindMember(kind_, dispIdMember);
    const bool put = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // Taken before any check in `run`, so a call refused for its arguments still counts for the
    // `fail` rules.
    const FailRule* failRule = member != nullptr ? FailRuleFor(w, *this, *member, put) : nullptr;
    const DISPPARAMS* p = pDispParams;
    // Guards the reads of both arrays, those for the log line included.
    const bool wellFormed = p != nullptr && (p->cArgs == 0 || p->rgvarg != nullptr) &&
                            (p->cNamedArgs == 0 || p->rgdispidNamedArgs != nullptr) &&
                            p->cNamedArgs <= p->cArgs;
    std::string line;
    // The arguments are written down before the call runs, because a member may write through its
    // references: the log shows what the client sent.
    if (w.log) {
      line = "invoke " + Name() + " ";
      line += member != nullptr ? std::string(member->name) : "#" + std::to_string(dispIdMember);
      line += " " + std::to_string(wFlags) + " (";
      if (wellFormed) {
        for (UINT k = 0; k < p->cArgs; ++k) {
          if (k != 0) line += ", ";
          // rgvarg holds the last argument first: of three, k = 0 reads rgvarg[2].
          AppendArg(line, p->rgvarg[p->cArgs - 1 - k]);
        }
      } else {
        line += "?";
      }
      line += ")";
      if (wellFormed && p->cNamedArgs != 0) {
        line += " named=";
        for (UINT k = 0; k < p->cNamedArgs; ++k) {
          if (k != 0) line += ",";
          line += std::to_string(p->rgdispidNamedArgs[k]);
        }
      }
      line += pVarResult != nullptr ? " result => " : " noresult => ";
    }

    // Runs the call; a member's value is placed in *pVarResult and named in the log.
    bool quits = false;  // the scenario has the editor quit at this call
    auto scripted = [&](const ScriptedFailure& how) {
      quits = how.kind == ScriptedFailure::Kind::Quit;
      return Apply(how, w.scenario.source, pExcepInfo);
    };
    auto run = [&]() -> HRESULT {
      if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
      if (!wellFormed) return E_INVALIDARG;
      // Stands before the member check, so a rule by number can also fail a call with an unknown
      // id.
      for (const FailAtRule& rule : w.scenario.failAts) {
        if (rule.invoke == number) return scripted(rule.how);
      }
      if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
      if (failRule != nullptr) return scripted(failRule->how);
      // Only Invoke refuses a released object; its reference count and its name lookups go on
      // working.
      if (released_) return Raise(pExcepInfo, w.scenario.source, Ole("Object was released"));
      const VARIANT* putValue = nullptr;
      if (put) {
        // The value written is the one named argument, DISPID_PROPERTYPUT, in rgvarg[0]. Another
        // named argument names no parameter of a property: puArgErr points at the first such.
        if (p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
          if (p->cNamedArgs != 0 && puArgErr != nullptr) {
            *puArgErr = p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT ? 0 : 1;
          }
          return DISP_E_PARAMNOTFOUND;
        }
        putValue = &p->rgvarg[0];
      } else {
        // A plain call takes its arguments by position only, even if the name is
        // DISPID_PROPERTYPUT.
        if (p->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        if ((wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0) return DISP_E_MEMBERNOTFOUND;
      }
      Call call(w.scenario, w.mapMode, ObjectKey{kind_, sector_, surface_}, *p, put, putValue);
      HRESULT hr = InvokeMember(*member, call);
      // Set only on success, so a release that was refused or made to fail leaves the object
      // usable.
      if (SUCCEEDED(hr) && member->use == Member::Use::Release) released_ = true;
      if (hr == DISP_E_TYPEMISMATCH && puArgErr != nullptr) *puArgErr = call.argError;
      if (hr == DISP_E_EXCEPTION) return Raise(pExcepInfo, w.scenario.source, call.exception);
      // Leaving here without a result wanted means that no object is made, and so none is logged
      // as freed.
      if (FAILED(hr) || pVarResult == nullptr) return hr;
      ComPtr<Object> object;
      if (call.object) {
        // Get's reference goes to the ComPtr and, by Detach, on to the client. If the log line
        // throws in between, the ComPtr gives the reference back.
        object = ComPtr<Object>(Get(world_, call.object->kind, call.object->sector,
                                    call.object->surface));
      } else if (call.value.vt == VT_DISPATCH) {  // EMPTY where the member gave no value
        object = ComPtr<Object>(Get(world_, Kind::Dummy));
      }
      if (object) {
        if (w.log) line += "DISPATCH:" + object->Name();
        pVarResult->vt = VT_DISPATCH;
        pVarResult->pdispVal = object.Detach();
      } else if (call.hasValue) {
        // The value is added to the line only after it converts, so a failed conversion logs the
        // failure alone.
        if (HRESULT converted = ValueToVariant(call.value, *pVarResult); FAILED(converted)) {
          return converted;
        }
        if (w.log) AppendValue(line, call.value);
      } else if (w.log) {
        line += "ok";
      }
      return hr;
    };

    // Written before `run`, so it shows the count as the call arrived.
    if (w.log && w.scenario.logRefs) {
      w.log->Line("refs " + Name() + " " + std::to_string(References()));
    }
    const HRESULT hr = run();
    if (w.log) {
      // Tested first, because a quit also carries a failure status and would otherwise be logged
      // as `fail`.
      if (quits) {
        line += "quit";
      } else if (hr != S_OK) {
        line += "fail ";
        AppendHex(line, static_cast<std::uint32_t>(hr));
      } else if (pVarResult == nullptr) {
        line += "ok";
      }
      w.log->Line(line);
    }
    if (quits) {
      // Nothing more reaches the editor, nor its log: the log ends with this call, the last
      // thing the editor did.
      w.quit = true;
      w.log.reset();
      // Comes last because the action may end the process: by now the last line is written and the
      // log is let go. If it returns, the client gets the quit status.
      if (gQuitAction != nullptr) gQuitAction();
    }
    return hr;
  } catch (...) {
    return FailureStatus();
  }
}

long LiveObjects() { return gLiveObjects.load(); }

// One action serves the whole process, whichever world quits; null turns it off.
void SetQuitAction(void (*action)()) { gQuitAction = action; }

}  // namespace jedsim
