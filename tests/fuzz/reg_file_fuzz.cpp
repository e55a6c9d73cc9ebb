// The preview tool's registry file reader under hostile input: any bytes
// either parse or give an error that names a line of the file; a parsed file
// (or the part before a bad line) is then imported into the software registry
// and every slot is initialised from it, which must neither crash nor leave a
// key open.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hooks/hooks.h"
#include "platform/software/software_host.h"
#include "settings/slot_settings.h"
#include "tools/common/reg_file.h"
#include "tools/preview/reg_apply.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "reg_file_fuzz: %s\n", what);
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a read past the end meets the allocator's redzone
  // however the caller's buffer was laid out.
  const std::vector<uint8_t> bytes(data, data + size);
  RegFile file{};
  RegParseError error{};
  const RegParseResult result = ParseRegFile(bytes.data(), bytes.size(), &file, &error);
  Check(result == REG_PARSE_OK || result == REG_PARSE_BAD_ENCODING ||
            result == REG_PARSE_BAD_HEADER || result == REG_PARSE_BAD_LINE,
        "result outside the four codes");

  // Every line of either encoding ends in a 0x0A byte, so no line number can
  // pass their count plus one.
  uint32_t lineEnds = 0;
  for (uint8_t b : bytes) lineEnds += b == 0x0A;
  if (result == REG_PARSE_OK) {
    Check(file.version == 4 || file.version == 5, "parsed file without a known version");
  } else {
    Check(!error.message.empty(), "failure without a message");
    Check(error.line <= lineEnds + 1, "error names a line past the end");
  }
  uint32_t previousLine = 0;
  for (const RegOperation& op : file.operations) {
    Check(op.kind <= REG_OP_DELETE_VALUE, "operation of no known kind");
    Check(op.root <= REG_ROOT_CURRENT_CONFIG, "operation under no known root");
    Check(op.line >= 1 && op.line <= lineEnds + 1, "operation on a line past the end");
    Check(op.line >= previousLine, "operations out of line order");
    Check(result == REG_PARSE_OK || error.line == 0 || op.line < error.line,
          "operation kept from the bad line or after it");
    Check(RegRootName(op.root) != nullptr, "root without a name");
    previousLine = op.line;
  }

  ApplyRegFileToSoftRegistry(file);
  for (uint32_t slot = 0; slot < SLOT_COUNT; ++slot) {
    Check(ZQK_DD8PostInitialize(0, slot, 0, 0, 0) == RESULT_OK, "initialise failed");
  }
  Check(SoftRegistryOpenKeyCount() == 0, "key left open");
  return 0;
}
