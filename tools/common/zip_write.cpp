/*
 * Lays out a zip in one growing byte vector: a local header, name and body for each entry, then a
 * directory record for each, then the end record. What the first loop learns about an entry is
 * kept in a Written, which the second loop repeats by index, so both must walk the entries in the
 * same order. Offsets are taken from the vector's size, so it has to start empty; BuildZip sees to
 * that, and clears it again on failure so that no partial archive gets out.
 */
#include "tools/common/zip_write.h"

#include <zlib.h>

#include <set>

namespace {

constexpr uint16_t kFlagUtf8Name = 1 << 11;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint64_t kFieldLimit = 0xFFFFFFFFu;

// Low byte first, as the zip format has it; bits above the lowest 16 are dropped. Put32 builds on
// this, so 0x04034B50 comes out as the bytes 50 4B 03 04, "PK" and two numbers.
void Put16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(uint8_t(value));
  out->push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Raw deflate (no zlib header), as the zip format holds it.
bool Deflate(const std::vector<uint8_t>& data, std::vector<uint8_t>* out) {
  z_stream stream{};
  // The minus sign in -15 is what asks zlib for the raw form; 15 is the 32 KiB window.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return false;
  }
  // With room for the worst case, one call with Z_FINISH can take all the input, so a status other
  // than Z_STREAM_END counts as failure.
  out->resize(deflateBound(&stream, uLong(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = uInt(data.size());
  stream.next_out = out->data();
  stream.avail_out = uInt(out->size());
  const int status = deflate(&stream, Z_FINISH);
  out->resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END;
}

// Plain ASCII reads the same in the old DOS code page and in UTF-8, so only other names need the
// flag.
bool NeedsUtf8Flag(const std::string& name) {
  for (unsigned char c : name) {
    if (c >= 0x80) return true;
  }
  return false;
}

struct Written {
  uint32_t offset, crc, compressedSize, size;
  uint16_t method, flags;
};

// The fields a local header and its central directory record share, from
// "version needed" to the name's length.
void PutCommon(std::vector<uint8_t>* out, const Written& w, uint16_t dosTime, uint16_t dosDate,
               size_t nameLength) {
  Put16(out, w.method == kMethodDeflated ? 20 : 10);  // version needed to extract
  Put16(out, w.flags);
  Put16(out, w.method);
  Put16(out, dosTime);
  Put16(out, dosDate);
  Put32(out, w.crc);
  Put32(out, w.compressedSize);
  Put32(out, w.size);
  Put16(out, uint32_t(nameLength));
  Put16(out, 0);  // no extra field
}

// Expects an empty `archive` and may leave part of one behind when it returns false.
bool Build(const std::vector<ZipEntry>& entries, const ZipTime& time, std::vector<uint8_t>* archive,
           std::string* message) {
  if (entries.size() > 0xFFFF) {
    *message = "more than 65535 entries";
    return false;
  }
  if (time.year < 1980 || time.year > 2107) {
    *message = "the time " + std::to_string(time.year) + " is outside the zip's years 1980 to 2107";
    return false;
  }
  // 13:45:30 packs to 13 << 11 | 45 << 5 | 15 = 0x6DAF, and 2024-05-17 to 44 << 9 | 5 << 5 | 17 =
  // 0x58B1. Only the year is checked above; the caller must keep the other fields in range, or
  // they spill into their neighbours' bits.
  const uint16_t dosTime = uint16_t((time.hour << 11) | (time.minute << 5) | (time.second / 2));
  const uint16_t dosDate = uint16_t(((time.year - 1980) << 9) | (time.month << 5) | time.day);
  std::set<std::string> names;
  std::vector<Written> written;
  std::vector<uint8_t> deflated;
  for (const ZipEntry& entry : entries) {
    if (entry.name.empty() || entry.name.size() > 0xFFFF || !names.insert(entry.name).second) {
      *message = entry.name.empty()
                     ? "an entry without a name"
                     : "the entry name '" + entry.name.substr(0, 80) +
                           (entry.name.size() > 0xFFFF ? "' is too long" : "' is used twice");
      return false;
    }
    // The second bound is the one that decides; it keeps the size within zlib's 32-bit counters,
    // which Deflate casts to.
    if (entry.data.size() > kFieldLimit || entry.data.size() > 0x7FFFFFFF) {
      *message = entry.name + " is too large for a zip without zip64";
      return false;
    }
    if (!Deflate(entry.data, &deflated)) {
      *message = "zlib could not compress " + entry.name;
      return false;
    }
    // A tie is stored too. An empty entry deflates to 2 bytes, so it is stored with a body of 0.
    const bool store = deflated.size() >= entry.data.size();
    const std::vector<uint8_t>& body = store ? entry.data : deflated;
    // 30 is the signature plus the 26 bytes of PutCommon. Tested before anything is appended, so
    // the offset below fits its 32 bits.
    if (archive->size() + 30 + entry.name.size() + body.size() > kFieldLimit) {
      *message = "the archive would pass 4 GiB";
      return false;
    }
    Written w{};
    w.offset = uint32_t(archive->size());
    // Taken over the original data whether it is stored or deflated, since unzip checks what it
    // extracts.
    w.crc = uint32_t(crc32(crc32(0, nullptr, 0), entry.data.data(), uInt(entry.data.size())));
    w.compressedSize = uint32_t(body.size());
    w.size = uint32_t(entry.data.size());
    w.method = store ? kMethodStored : kMethodDeflated;
    w.flags = NeedsUtf8Flag(entry.name) ? kFlagUtf8Name : 0;
    Put32(archive, 0x04034B50);
    PutCommon(archive, w, dosTime, dosDate, entry.name.size());
    archive->insert(archive->end(), entry.name.begin(), entry.name.end());
    archive->insert(archive->end(), body.begin(), body.end());
    written.push_back(w);
  }
  const uint64_t directoryStart = archive->size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Written& w = written[i];
    Put32(archive, 0x02014B50);
    // Made by: Unix attributes, version 2.0. With MS-DOS ones unzip takes
    // even a name flagged as UTF-8 for the old DOS code page.
    Put16(archive, (3 << 8) | 20);
    PutCommon(archive, w, dosTime, dosDate, entries[i].name.size());
    Put16(archive, 0);               // comment length
    Put16(archive, 0);               // disk number
    Put16(archive, 0);               // internal attributes
    Put32(archive, 0100644u << 16);  // a plain file, rw-r--r--
    Put32(archive, w.offset);
    archive->insert(archive->end(), entries[i].name.begin(), entries[i].name.end());
  }
  const uint64_t directorySize = archive->size() - directoryStart;
  // The directory loop does not check as it grows; this does, with the 22 bytes of the end record,
  // before size and start are cut to 32 bits.
  if (archive->size() + 22 > kFieldLimit) {
    *message = "the archive would pass 4 GiB";
    return false;
  }
  Put32(archive, 0x06054B50);
  Put16(archive, 0);  // this disk
  Put16(archive, 0);  // the directory's disk
  Put16(archive, uint32_t(entries.size()));
  Put16(archive, uint32_t(entries.size()));
  Put32(archive, uint32_t(directorySize));
  Put32(archive, uint32_t(directoryStart));
  Put16(archive, 0);  // comment length
  return true;
}

}  // namespace

bool BuildZip(const std::vector<ZipEntry>& entries, const ZipTime& time,
              std::vector<uint8_t>* archive, std::string* message) {
  archive->clear();
  if (Build(entries, time, archive, message)) return true;
  archive->clear();
  return false;
}
