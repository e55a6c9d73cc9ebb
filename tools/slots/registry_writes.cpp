/*
 * Turns a command's decisions about slots and the log into registry writes, and takes them back if
 * one is refused. ApplyChanges first looks for values it could not name, then passes one Journal
 * through ApplyOne for each slot in turn and through ApplyLog last. Both read the key as it stands
 * and build each undo from that reading, while the journal keeps the undo only of a write that
 * succeeded. The first refused write stops the rest, and Rollback runs the undos newest first, an
 * order they depend on. What failed travels back in a Failed, which ApplyChanges copies into the
 * caller's ApplyFailure.
 */
#include "tools/slots/registry_writes.h"

#include <windows.h>

#include <functional>

#include "tools/common/system_error.h"
#include "tools/slots/log_settings.h"

namespace {

// Holds no state: each method opens the key it needs, acts and closes it again, so one shared
// object serves every caller.
class Advapi32Writes : public RegistryWrites {
 public:
  long CreateKey(const std::string& path) override {
    HKEY key = nullptr;
    // RegCreateKeyExA makes missing parents on the way and also succeeds on an existing key, so
    // its status does not tell what was created. CreateKeyChain has to find that out beforehand.
    const LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                        KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status;
  }

  long SetValue(const std::string& path, const std::wstring& name, uint32_t type,
                const std::vector<uint8_t>& data) override {
    HKEY key = nullptr;
    // Opens the key without creating it, so a missing key comes back as an error. Creating one
    // stays a write of its own, with its own undo.
    LONG status =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key);
    if (status != ERROR_SUCCESS) return status;
    status =
        RegSetValueExW(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return status;
  }

  long DeleteValue(const std::string& path, const std::wstring& name) override {
    HKEY key = nullptr;
    LONG status =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key);
    if (status != ERROR_SUCCESS) return status;
    status = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return status;
  }

  long DeleteKey(const std::string& path) override {
    // Opened through its parent, so the deletion happens in the 32-bit view.
    const size_t slash = path.rfind('\\');
    HKEY parent = nullptr;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.substr(0, slash).c_str(), 0,
                                KEY_WRITE | KEY_WOW64_32KEY, &parent);
    if (status != ERROR_SUCCESS) return status;
    // The parent was opened from the part before the last backslash: for "A\B\0" that is "A\B",
    // and "0" is the name deleted here. RegDeleteKeyA refuses a key that still has subkeys, so
    // nothing below the key can vanish with it.
    status = RegDeleteKeyA(parent, path.substr(slash + 1).c_str());
    RegCloseKey(parent);
    return status;
  }
};

// REG_DWORD data is little endian, lowest byte first: 258 (0x102) becomes 02 01 00 00.
std::vector<uint8_t> DwordBytes(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// Each char becomes one wchar_t with no code page involved, which is right for ASCII only; the
// setting and log value names passed in must stay ASCII.
std::wstring Widen(const char* ascii) { return std::wstring(ascii, ascii + strlen(ascii)); }

// An empty name gives the key alone, which is how the key writes describe themselves. Characters
// outside printable ASCII turn into '?', so the result is for messages and not for finding the
// value again.
std::string Describe(const std::string& path, const std::wstring& name) {
  std::string text = std::string(kLocalMachineName) + "\\" + path;
  if (!name.empty()) {
    text += " \"";
    for (wchar_t c : name) text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    text += "\"";
  }
  return text;
}

// The writes made so far, each with the write that takes it back.
class Journal {
 public:
  // Keeps a reference, and the undos hold one too, so `writes` must outlive the journal. Nothing
  // is undone on destruction: a journal dropped without Rollback leaves its writes in place.
  explicit Journal(RegistryWrites& writes) : writes_(writes) {}

  // Runs `write`; on success remembers `undo`. Returns the write's status.
  long Do(const std::function<long()>& write, std::function<long()> undo, std::string undoWhat) {
    const long status = write();
    // A refused write gets no undo, because running one could delete or overwrite something the
    // command never touched.
    if (status == ERROR_SUCCESS) undos_.push_back({std::move(undo), std::move(undoWhat)});
    return status;
  }

  // Undoes everything, newest first; stops at the first undo that fails.
  bool Rollback(std::string* error) {
    // Newest first matters because later writes build on earlier ones. Say "leftontop" was removed
    // and "LeftOnTop" written: the new value must be deleted before the old one is put back, since
    // the registry takes both names for the same value and the other order would delete the
    // restored one.
    while (!undos_.empty()) {
      const long status = undos_.back().run();
      if (status != ERROR_SUCCESS) {
        *error = "putting back " + undos_.back().what + " failed: " + SystemErrorText(status);
        return false;
      }
      // Dropped only once it has succeeded, so after a failure the failed undo and all older ones
      // are still in the list.
      undos_.pop_back();
    }
    return true;
  }

  RegistryWrites& writes() { return writes_; }

 private:
  struct Undo {
    std::function<long()> run;
    std::string what;
  };
  RegistryWrites& writes_;
  std::vector<Undo> undos_;
};

// Removes one stored value, remembering how to put it back.
long RemoveValue(Journal& journal, const std::string& path, const KeyValue& value) {
  RegistryWrites& writes = journal.writes();
  // The undo copies the path and the whole value, because it may run after the caller's snapshot
  // is gone. It writes back storedName and storedData with the old type, so the value returns
  // under its own spelling.
  return journal.Do([&] { return writes.DeleteValue(path, value.storedName); },
                    [&writes, path, value] {
                      return writes.SetValue(path, value.storedName, value.type, value.storedData);
                    },
                    Describe(path, value.storedName));
}

// The first refused write, carried from ApplyOne or ApplyLog up to ApplyChanges. It is filled in
// only when they return false.
struct Failed {
  long status;
  std::string what;
};

// Asks in the 32-bit view, the one the writes go to; the same path can exist in one view and not
// in the other.
bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// Creates the key; undoing it removes every key the creation added, its
// missing parents included, deepest first.
long CreateKeyChain(Journal& journal, const std::string& path) {
  RegistryWrites& writes = journal.writes();
  std::vector<std::string> missing;
  // Walks up from the key until a parent exists. With only "A" present, "A\B\C" gives the list
  // "A\B\C", "A\B". This must run before the creation, after which nothing would look missing.
  for (std::string at = path; !KeyExists(at); at = at.substr(0, at.rfind('\\'))) {
    missing.push_back(at);
    if (at.find('\\') == std::string::npos) break;
  }
  return journal.Do([&] { return writes.CreateKey(path); },
                    [&writes, missing] {
                      // The list is already deepest first, as DeleteKey needs: a parent cannot go
                      // while its child is there.
                      for (const std::string& key : missing) {
                        const long status = writes.DeleteKey(key);
                        if (status != ERROR_SUCCESS) return status;
                      }
                      return long{ERROR_SUCCESS};
                    },
                    Describe(path, L""));
}

// Applies one slot's change: the key is created first if needed, then each setting is removed or
// written, and an emptied key is deleted last. Returns false at the first refused write with
// `failed` filled in, leaving the undoing to ApplyChanges.
bool ApplyOne(const SlotChange& change, Journal& journal, Failed* failed) {
  RegistryWrites& writes = journal.writes();
  const std::string path = SlotKeyPath(change.slot);
  const KeyContents before = ReadKeyContents(path);
  // Removing alone does not create a key; only a written setting or createKey does.
  bool anyWrite = change.createKey;
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    anyWrite = anyWrite || change.action[i] == SettingAction::Write;
  }
  if (before.openStatus == ERROR_FILE_NOT_FOUND && anyWrite) {
    const long status = CreateKeyChain(journal, path);
    if (status != ERROR_SUCCESS) {
      *failed = {status, Describe(path, L"")};
      return false;
    }
  }
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    if (change.action[i] == SettingAction::Keep) continue;
    const std::wstring canonical = Widen(kSettingNames[i]);
    const KeyValue* kept = nullptr;  // a value stored under exactly the canonical name
    // Matching values go before the new one is written. A spelling such as "leftontop" names the
    // same registry value as "LeftOnTop", so deleting it afterwards would delete the value just
    // written.
    for (const KeyValue& value : before.values) {
      if (!MatchesSetting(value.name, i)) continue;
      // A value already under the canonical name is overwritten in place, so it needs no removal,
      // and its old contents become the undo below.
      if (change.action[i] == SettingAction::Write && value.storedName == canonical) {
        kept = &value;
        continue;
      }
      const long status = RemoveValue(journal, path, value);
      if (status != ERROR_SUCCESS) {
        *failed = {status, Describe(path, value.storedName)};
        return false;
      }
    }
    if (change.action[i] != SettingAction::Write) continue;
    std::function<long()> undo;
    if (kept != nullptr) {
      // Copies the old value, type and data included, so that undoing the write also brings back a
      // value that was not a REG_DWORD.
      undo = [&writes, path, value = *kept] {
        return writes.SetValue(path, value.storedName, value.type, value.storedData);
      };
    } else {
      // No value had the canonical name, or one in another spelling was just removed. Deleting the
      // new value is enough here, since the removal has its own undo in the journal.
      undo = [&writes, path, canonical] { return writes.DeleteValue(path, canonical); };
    }
    const std::vector<uint8_t> data = DwordBytes(change.value[i]);
    const long status =
        journal.Do([&] { return writes.SetValue(path, canonical, REG_DWORD, data); },
                   std::move(undo), Describe(path, canonical));
    if (status != ERROR_SUCCESS) {
      *failed = {status, Describe(path, canonical)};
      return false;
    }
  }
  if (change.deleteKeyIfEmpty) {
    // Read again because `before` predates the removals. Both values and subkeys must be gone, so
    // a key holding anything unrelated to the settings stays.
    const KeyContents after = ReadKeyContents(path);
    if (after.openStatus == ERROR_SUCCESS && after.values.empty() && after.subkeyCount == 0) {
      const long status =
          journal.Do([&] { return writes.DeleteKey(path); },
                     [&writes, path] { return writes.CreateKey(path); }, Describe(path, L""));
      if (status != ERROR_SUCCESS) {
        *failed = {status, Describe(path, L"")};
        return false;
      }
    }
  }
  return true;
}

// The stored value named `name` without regard to case, as the registry
// itself matches names; null when there is none.
const KeyValue* FindByName(const KeyContents& contents, const std::wstring& name) {
  for (const KeyValue& value : contents.values) {
    if (_wcsicmp(value.storedName.c_str(), name.c_str()) == 0) return &value;
  }
  return nullptr;
}

// Writes one value of the parent key, remembering what it held before.
long PutValue(Journal& journal, const std::string& path, const KeyContents& before,
              const std::wstring& name, uint32_t type, const std::vector<uint8_t>& data,
              Failed* failed) {
  RegistryWrites& writes = journal.writes();
  // The undo depends on what `before` held: an old value is set again under its stored spelling,
  // and a value that was not there is deleted.
  std::function<long()> undo;
  if (const KeyValue* old = FindByName(before, name)) {
    undo = [&writes, path, value = *old] {
      return writes.SetValue(path, value.storedName, value.type, value.storedData);
    };
  } else {
    undo = [&writes, path, name] { return writes.DeleteValue(path, name); };
  }
  const long status = journal.Do([&] { return writes.SetValue(path, name, type, data); },
                                 std::move(undo), Describe(path, name));
  if (status != ERROR_SUCCESS) *failed = {status, Describe(path, name)};
  return status;
}

// Applies the log change under the parent key, as the last step of the command. One snapshot
// serves both values, since writing the folder does not alter what was read about "Log".
bool ApplyLog(const LogChange& change, Journal& journal, Failed* failed) {
  // With nothing to do the parent key is neither read nor created, which is what ApplySlotChanges
  // relies on.
  if (change.log == SettingAction::Keep && change.folder == SettingAction::Keep) return true;
  const std::string path = SlotsParentPath();
  const KeyContents before = ReadKeyContents(path);
  const bool anyWrite = change.log == SettingAction::Write || change.folder == SettingAction::Write;
  if (before.openStatus == ERROR_FILE_NOT_FOUND && anyWrite) {
    const long status = CreateKeyChain(journal, path);
    if (status != ERROR_SUCCESS) {
      *failed = {status, Describe(path, L"")};
      return false;
    }
  }
  // The folder first, so that the log is never on into the folder it had.
  const std::wstring folderName = Widen(kLogFolderValueName);
  if (change.folder == SettingAction::Write) {
    // REG_SZ data for the wide call is UTF-16, low byte first, with a two-byte terminator counted
    // in the size: "C:" becomes 43 00 3A 00 00 00.
    std::vector<uint8_t> data;
    for (wchar_t c : change.folderValue) {
      data.push_back(static_cast<uint8_t>(c));
      data.push_back(static_cast<uint8_t>(c >> 8));
    }
    data.insert(data.end(), {0, 0});
    if (PutValue(journal, path, before, folderName, REG_SZ, data, failed) != ERROR_SUCCESS) {
      return false;
    }
  } else if (change.folder == SettingAction::Remove) {
    // A folder value that is not there counts as removed already, with no write and no failure.
    if (const KeyValue* old = FindByName(before, folderName)) {
      const long status = RemoveValue(journal, path, *old);
      if (status != ERROR_SUCCESS) {
        *failed = {status, Describe(path, old->storedName)};
        return false;
      }
    }
  }
  if (change.log == SettingAction::Write &&
      PutValue(journal, path, before, Widen(kLogValueName), REG_DWORD, DwordBytes(change.logValue),
               failed) != ERROR_SUCCESS) {
    return false;
  }
  return true;
}

}  // namespace

LogChange NoLogChange() { return LogChange{SettingAction::Keep, 0, SettingAction::Keep, L""}; }

// The object is a function-local static, so the reference stays good for the rest of the process.
RegistryWrites& SystemRegistryWrites() {
  static Advapi32Writes writes;
  return writes;
}

// The starting point for a command's change: `change{}` zeroes the values and both flags, so a
// caller sets only what it means to alter.
SlotChange NoChange(uint32_t slot) {
  SlotChange change{};
  change.slot = slot;
  for (SettingAction& action : change.action) action = SettingAction::Keep;
  return change;
}

SlotChange ResetChange(uint32_t slot) {
  SlotChange change = NoChange(slot);
  for (SettingAction& action : change.action) action = SettingAction::Remove;
  change.deleteKeyIfEmpty = true;
  return change;
}

// Puts the reason first, then the state the registry was left in. The caller's accessDenied text
// replaces the usual wording only for ERROR_ACCESS_DENIED.
std::string ApplyFailureMessage(const ApplyFailure& failure, const std::string& accessDenied) {
  std::string reason =
      failure.status == ERROR_ACCESS_DENIED
          ? accessDenied
          : "cannot write " + failure.what + ": " + SystemErrorText(failure.status);
  // Replaces the reason chosen above, because here no registry call was refused: the value was
  // turned down before any write.
  if (failure.unnameable) {
    reason = "cannot remove " + failure.what +
             ": its name holds a NUL character, which the registry functions cannot name";
  }
  if (failure.restored) return reason + "; nothing was changed";
  return reason + "; " + failure.restoreError +
         ", so the registry is left half-changed: check it with zqk-config show";
}

bool ApplySlotChanges(const std::vector<SlotChange>& changes, RegistryWrites& writes,
                      ApplyFailure* failure) {
  return ApplyChanges(changes, NoLogChange(), writes, failure);
}

bool ApplyChanges(const std::vector<SlotChange>& changes, const LogChange& log,
                  RegistryWrites& writes, ApplyFailure* failure) {
  // A stored name with a NUL in it cannot be passed to the registry functions
  // (they would name a different value), so such a value is refused before
  // anything is written.
  for (const SlotChange& change : changes) {
    // All slots are checked before the first write, so a bad name in the last slot leaves the
    // first one untouched too. Settings marked Keep are passed over, as their values will not be
    // named.
    const std::string path = SlotKeyPath(change.slot);
    for (const KeyValue& value : ReadKeyContents(path).values) {
      for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
        if (change.action[i] != SettingAction::Keep && MatchesSetting(value.name, i) &&
            value.storedName.find(L'\0') != std::wstring::npos) {
          failure->status = ERROR_INVALID_NAME;
          failure->what = Describe(path, value.storedName);
          failure->unnameable = true;
          // Counts as restored because nothing has been written yet, so the message ends in
          // "nothing was changed".
          failure->restored = true;
          failure->restoreError.clear();
          return false;
        }
      }
    }
  }
  // One journal spans all slots and the log, so a refused log write also takes back the slots'
  // writes.
  Journal journal(writes);
  Failed failed{};
  bool applied = true;
  for (const SlotChange& change : changes) {
    // The && skips the remaining slots after a failure, so `failed` keeps describing the first
    // refused write.
    applied = applied && ApplyOne(change, journal, &failed);
  }
  applied = applied && ApplyLog(log, journal, &failed);
  if (applied) return true;
  failure->status = failed.status;
  failure->what = failed.what;
  failure->unnameable = false;
  failure->restoreError.clear();
  failure->restored = journal.Rollback(&failure->restoreError);
  return false;
}
