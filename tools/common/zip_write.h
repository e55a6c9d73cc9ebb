// A zip archive built in memory: each entry deflated by zlib (or stored when
// that would not make it smaller), with its CRC-32, local headers, a central
// directory and the end record. No extra fields, no data descriptors, no
// zip64: every entry and the whole archive stay under 4 GiB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;  // '/' between folders; UTF-8
  std::vector<uint8_t> data;
};

// The local time every entry is stamped with (the zip's DOS time keeps even
// seconds, from 1980 to 2107).
struct ZipTime {
  uint32_t year, month, day, hour, minute, second;
};

// The archive of `entries`, in their order. Returns false, saying why, for
// an empty or over-long name, a name used twice, an entry or archive past
// the format's 4 GiB or 65535 entries, or a failure of zlib.
bool BuildZip(const std::vector<ZipEntry>& entries, const ZipTime& time,
              std::vector<uint8_t>* archive, std::string* message);
