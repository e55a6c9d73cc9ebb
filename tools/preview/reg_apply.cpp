// The registry editor's import, replayed on a plain model of the keys and
// then copied into the software registry.
#include "tools/preview/reg_apply.h"

#include <string>
#include <vector>

#include "platform/software/software_host.h"

namespace {

struct ModelValue {
  std::string name;
  uint32_t type;
  std::vector<uint8_t> data;
};

struct ModelKey {
  std::string path;
  std::vector<ModelValue> values;
};

// Searches in order, so keys stay in the order they were first named. The pointer is good only
// until `keys` next grows or shrinks; the callers use it within one operation.
ModelKey* FindOrCreate(std::vector<ModelKey>* keys, const std::string& path) {
  for (ModelKey& key : *keys) {
    if (SameRegistryName(key.path, path)) return &key;
  }
  keys->push_back(ModelKey{path, {}});
  return &keys->back();
}

}  // namespace

RegApplySummary ApplyRegFileToSoftRegistry(const RegFile& file) {
  RegApplySummary summary{};
  std::vector<ModelKey> keys;
  for (const RegOperation& op : file.operations) {
    if (op.root != REG_ROOT_LOCAL_MACHINE) {
      ++summary.otherRootOperations;
      continue;
    }
    switch (op.kind) {
      case REG_OP_CREATE_KEY:
        FindOrCreate(&keys, op.keyPath);
        break;
      case REG_OP_DELETE_KEY:
        // Runs backwards so that an erase shifts only entries already checked. A later operation
        // may create the same key again, and it then starts empty.
        for (size_t i = keys.size(); i-- > 0;) {
          if (IsKeyOrBelow(keys[i].path, op.keyPath)) keys.erase(keys.begin() + ptrdiff_t(i));
        }
        break;
      case REG_OP_SET_VALUE: {
        ModelKey* key = FindOrCreate(&keys, op.keyPath);
        bool replaced = false;
        for (ModelValue& value : key->values) {
          // A match keeps its place and the spelling of its first name; only type and data change.
          if (SameRegistryName(value.name, op.name)) {
            value.type = op.type;
            value.data = op.data;
            replaced = true;
            break;
          }
        }
        if (!replaced) key->values.push_back(ModelValue{op.name, op.type, op.data});
        break;
      }
      // The key is created even if there is nothing to delete in it, so it also counts in
      // keysWritten.
      case REG_OP_DELETE_VALUE: {
        ModelKey* key = FindOrCreate(&keys, op.keyPath);
        for (size_t i = 0; i < key->values.size(); ++i) {
          if (SameRegistryName(key->values[i].name, op.name)) {
            key->values.erase(key->values.begin() + ptrdiff_t(i));
            break;
          }
        }
        break;
      }
    }
  }

  // The registry is untouched until the whole file has been replayed, so deleted keys never reach
  // it.
  SoftRegistryClear();
  for (const ModelKey& key : keys) {
    // Created explicitly, so that a key without values exists too.
    SoftRegistryCreateKey(key.path.c_str());
    ++summary.keysWritten;
    for (const ModelValue& value : key.values) {
      SoftRegistrySetValue(key.path.c_str(), value.name.c_str(), value.type, value.data.data(),
                           value.data.size());
      ++summary.valuesWritten;
    }
  }
  return summary;
}
