// Reads back the version resource of every file named on the command line
// through GetFileVersionInfo and VerQueryValue, the calls behind Explorer's
// Details tab, and checks it against the project's version: the fixed part's
// file and product version numbers, FileVersion and ProductVersion, the
// file's own name as InternalName and OriginalFilename, and a FileDescription
// and a ProductName. One line per file on stdout, each fault on stderr.
// Exit status: 0 when every file passes, 1 when one does not, 2 for no file.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zqk_version.h"

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The string `name` in the block of `translation`, or "" when there is none.
std::string StringValue(std::vector<BYTE>& info, const std::string& translation, const char* name) {
  const std::string query = "\\StringFileInfo\\" + translation + "\\" + name;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) ||
      value == nullptr) {
    return "";
  }
  return std::string(value, strnlen(value, length));
}

bool CheckFile(const std::string& path) {
  const std::string file = BaseName(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  std::vector<BYTE> info(size);
  if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, info.data())) {
    std::fprintf(stderr, "%s: no version resource (error %lu)\n", path.c_str(), GetLastError());
    return false;
  }

  bool ok = true;
  auto fault = [&](const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), what.c_str());
    ok = false;
  };

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedLength = 0;
  const DWORD wantHigh = MAKELONG(ZQK_VERSION_MINOR, ZQK_VERSION_MAJOR);
  const DWORD wantLow = MAKELONG(0, ZQK_VERSION_PATCH);
  if (!VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedLength) ||
      fixedLength < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE) {
    fault("no fixed version information");
  } else if (fixed->dwFileVersionMS != wantHigh || fixed->dwFileVersionLS != wantLow ||
             fixed->dwProductVersionMS != wantHigh || fixed->dwProductVersionLS != wantLow) {
    fault("fixed file or product version is not " ZQK_VERSION ".0");
  }

  struct Translation {
    WORD language;
    WORD codePage;
  }* translations = nullptr;
  UINT translationsLength = 0;
  if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &translationsLength) ||
      translationsLength < sizeof(Translation)) {
    fault("no translation listed");
    return false;
  }
  char translation[9];
  std::snprintf(translation, sizeof translation, "%04x%04x", translations->language,
                translations->codePage);

  const struct {
    const char* name;
    std::string want;  // empty: any value but an empty one
  } strings[] = {
      {"FileVersion", ZQK_VERSION}, {"ProductVersion", ZQK_VERSION}, {"InternalName", file},
      {"OriginalFilename", file},   {"FileDescription", ""},         {"ProductName", ""},
  };
  std::string shown;
  for (const auto& expected : strings) {
    const std::string value = StringValue(info, translation, expected.name);
    if (value.empty() || (!expected.want.empty() && value != expected.want)) {
      fault(std::string(expected.name) + " is \"" + value + "\", not " +
            (expected.want.empty() ? "set" : "\"" + expected.want + "\""));
    }
    shown += std::string(shown.empty() ? "" : ", ") + expected.name + " \"" + value + "\"";
  }
  std::printf("%s: %s\n", file.c_str(), shown.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zqk_version_resource_check FILE...\n");
    return 2;
  }
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    ok = CheckFile(argv[i]) && ok;
  }
  return ok ? 0 : 1;
}
