/*
 * Swaps one entry of each distinct surface method table for a function that forwards to the
 * runtime's own and counts the calls on default-pool surfaces. Begin saves the old entries in
 * g_patched and zeroes g_locks, the replaced entry reads the first and raises the second, and End
 * writes the entries back and returns the counts.
 */
#include "tests/win32/default_pool_locks.h"

#include <vector>

namespace {

// IUnknown's three methods, GetDevice, the four private-data methods,
// GetContainer and GetDesc come before LockRect in IDirect3DSurface8.
constexpr size_t kLockRectEntry = 9;

using LockRectMethod = HRESULT(STDMETHODCALLTYPE*)(IDirect3DSurface8*, D3DLOCKED_RECT*, const RECT*,
                                                   DWORD);

struct PatchedTable {
  void** table;
  LockRectMethod runtimes;  // the entry as the runtime had it
};

std::vector<PatchedTable> g_patched;
DefaultPoolLocks g_locks;

void** TableOf(IDirect3DSurface8* surface) { return *reinterpret_cast<void***>(surface); }

bool WriteEntry(void** table, void* entry) {
  DWORD was = 0;
  // Executable too: a runtime may keep its tables beside its code.
  if (!VirtualProtect(&table[kLockRectEntry], sizeof(void*), PAGE_EXECUTE_READWRITE, &was)) {
    return false;
  }
  table[kLockRectEntry] = entry;
  // VirtualProtect fails when it has nowhere to put the old protection, so the value is taken
  // though not used.
  DWORD ignored = 0;
  VirtualProtect(&table[kLockRectEntry], sizeof(void*), was, &ignored);
  FlushInstructionCache(GetCurrentProcess(), &table[kLockRectEntry], sizeof(void*));
  return true;
}

HRESULT STDMETHODCALLTYPE CountingLockRect(IDirect3DSurface8* surface, D3DLOCKED_RECT* locked,
                                           const RECT* rect, DWORD flags) {
  LockRectMethod runtimes = nullptr;
  for (const PatchedTable& patched : g_patched) {
    if (patched.table == TableOf(surface)) runtimes = patched.runtimes;
  }
  if (runtimes == nullptr) return D3DERR_INVALIDCALL;  // not reached: only patched tables lead here
  const HRESULT status = runtimes(surface, locked, rect, flags);
  D3DSURFACE_DESC desc{};
  if (SUCCEEDED(surface->GetDesc(&desc)) && desc.Pool == D3DPOOL_DEFAULT) {
    ++g_locks.calls;
    if (SUCCEEDED(status)) ++g_locks.taken;
  }
  return status;
}

}  // namespace

bool BeginDefaultPoolLockWatch(std::initializer_list<IDirect3DSurface8*> surfaces) {
  EndDefaultPoolLockWatch();
  g_locks = DefaultPoolLocks{};
  for (IDirect3DSurface8* surface : surfaces) {
    if (surface == nullptr) continue;
    void** table = TableOf(surface);
    bool seen = false;
    // A table patched twice would have CountingLockRect saved as its runtime entry, and a lock
    // would then call itself without end.
    for (const PatchedTable& patched : g_patched) seen = seen || patched.table == table;
    if (seen) continue;
    const auto runtimes = reinterpret_cast<LockRectMethod>(table[kLockRectEntry]);
    // Saved before the write, so the entry to forward to is there once the patch is; a failed
    // write changed nothing, hence the pop.
    g_patched.push_back(PatchedTable{table, runtimes});
    if (!WriteEntry(table, reinterpret_cast<void*>(&CountingLockRect))) {
      g_patched.pop_back();
      EndDefaultPoolLockWatch();
      return false;
    }
  }
  return true;
}

// Without a watch running this writes nothing and returns the last counts again, as only Begin
// zeroes them.
DefaultPoolLocks EndDefaultPoolLockWatch() {
  for (const PatchedTable& patched : g_patched) {
    WriteEntry(patched.table, reinterpret_cast<void*>(patched.runtimes));
  }
  g_patched.clear();
  return g_locks;
}
