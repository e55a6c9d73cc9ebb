#!/usr/bin/env python3
"""Writes the seed corpora in corpus/<target>/ from named, readable cases.

Each case is spelt as the sequence of reads the target makes with
FuzzedDataProvider: integers are taken from the end of the input (most
significant byte first, only as many bytes as the range needs) and strings
and byte runs from the front. The encoders below mirror the targets' read
order; rerun this script after changing it.
"""
import os
import struct
import sys
import zlib

INT32_MIN = -(1 << 31)


class Input:
    def __init__(self):
        self.front = bytearray()
        self.tail = []  # bytes in the order they are consumed from the end

    def _range_bytes(self, span, size):
        count = 0
        while count < size and (span >> (8 * count)) > 0:
            count += 1
        return count

    def integer(self, value, low, high, size):
        span = high - low
        raw = value - low
        assert 0 <= raw <= span, (value, low, high)
        count = self._range_bytes(span, size)
        for i in reversed(range(count)):
            self.tail.append((raw >> (8 * i)) & 0xFF)

    def u8(self, value):
        self.integer(value, 0, 0xFF, 1)

    def u32(self, value):
        self.integer(value & 0xFFFFFFFF, 0, 0xFFFFFFFF, 4)

    def i32(self, value):
        self.integer(value, INT32_MIN, (1 << 31) - 1, 4)

    def boolean(self, value):
        self.u8(1 if value else 0)

    def string(self, text):
        self.front += text.replace(b"\\", b"\\\\") + b"\\x"

    def raw(self, data):
        self.front += data

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.tail))


# --- compose_fuzz -----------------------------------------------------------

MAX_HEIGHT, MAX_WIDTH, MAX_PIXELS = 4100, 256, 65536
FORMATS = [20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
           41, 50, 51, 52, 60, 61, 62, 63, 64, 65, 67, 70, 71, 73, 75, 77, 79, 80, 0, 19, 42, 99]

# Codes the software runtime stores (non-zero bytes per pixel).
RUNTIME_FORMATS = set(range(20, 32)) | {34, 40, 41, 50, 51, 52, 60, 61, 62, 63, 64, 65, 67, 70,
                                         71, 73, 75, 77, 79, 80}


def format_choice(data, code):
    if code in FORMATS:
        data.u8(FORMATS.index(code))
    else:
        data.u8(240)
        data.u32(code)


def shape(data, fmt, width, height, padding, like=None):
    same_format = like is not None and like[0] == fmt
    same_size = like is not None and like[1:] == (width, height)
    data.u8((0x10 if same_size else 0) | (0x01 if same_format else 0))
    if not same_format:
        format_choice(data, fmt)
    if not same_size:
        data.integer(height, 0, MAX_HEIGHT, 4)
        widest = MAX_WIDTH if height == 0 else min(MAX_PIXELS // height, MAX_WIDTH)
        data.integer(min(width, widest), 0, widest, 4)
        if fmt not in RUNTIME_FORMATS:
            if width > widest:
                data.u8(255)
                data.u32(width)
            else:
                data.u8(0)
    data.integer(padding, 0, 16, 4)


def inside_rect(data, rect, width, height):
    left, top, right, bottom = rect
    data.u8(0)
    data.integer(left, 0, width, 4)
    data.integer(right, left, width, 4)
    data.integer(top, 0, height, 4)
    data.integer(bottom, top, height, 4)


def raw_rect(data, rect):
    data.u8(255)
    for v in rect:
        data.i32(v)


def compose_case(a, b, rects=None, settings=(0, 0, 0, 0), slot=0, refuse_lock=False,
                 absent=0, refuse_same=False, refuse_temporary=False, one_surface=False,
                 refused_copy=0, host=0, multisampled=0):
    """a, b: (format, width, height, padding). rects: None for PreDisplay, else
    (first, second), each ("in", rect), ("raw", rect) or, for the second,
    ("at", left, top) to place a rectangle of the first's size. With
    one_surface the first surface is both eyes (b is still encoded, unused).
    refused_copy: 2 to 8 refuses only that copy within one surface. host: the
    kinds of surface (bits 0-1 first, 2-3 second: image, managed, lockable
    render target, render target) and the runtime's faults (0x10 a Vulkan
    runtime's readback and managed copies, 0x20 no A8P8 between image
    surfaces, 0x40 no temporary render target). multisampled: bits 0-1 make
    the first and the second surface multisampled render targets, bits 2-3
    what a copy into one from a plain surface does (0 right, 1 refused, 2
    nothing written), 0x10 copies within one refused, 0x20 a one-row
    readback blackening the other rows, 0x40 no target of the type, 0x80
    writes under its lock reaching some pixels; read only when not 0."""
    data = Input()
    data.boolean(rects is not None)
    shape(data, *a)
    shape(data, *b, like=a[:3])
    data.u8(absent)
    device = ((15 if refuse_lock else 0) | (0x10 if refuse_same else 0) |
              (0x20 if refuse_temporary else 0) | (0x40 if one_surface else 0))
    if refused_copy:
        assert 2 <= refused_copy <= 8 and not refuse_lock
        device |= 0x80 | (refused_copy - 1)
    data.u8(device)
    data.u8(host)
    if one_surface:
        b = a
    frame_rows = a[2]
    if rects is not None:
        first, second = rects
        if first[0] == "in":
            inside_rect(data, first[1], a[1], a[2])
        else:
            raw_rect(data, first[1])
        w = first[1][2] - first[1][0]
        h = first[1][3] - first[1][1]
        if 0 <= h <= MAX_HEIGHT:
            frame_rows = h
        if second[0] == "at":
            data.u8(0)
            data.integer(second[1], 0, b[1] - w, 4)
            data.integer(second[2], 0, b[2] - h, 4)
        else:
            data.u8(255)
            if second[0] == "in":
                inside_rect(data, second[1], b[1], b[2])
            else:
                raw_rect(data, second[1])
    left_on_top, top, middle, bottom = settings
    raw = [not (0 <= v <= frame_rows) for v in (top, middle, bottom)]
    data.u8((0xC0 if raw[0] else 0) | (0x30 if raw[1] else 0) | (0x0C if raw[2] else 0))
    if left_on_top in (0, 1):
        data.u8(0)
        data.boolean(left_on_top)
    else:
        data.u8(128)
        data.u32(left_on_top)
    for value, is_raw in zip((top, middle, bottom), raw):
        if is_raw:
            data.u32(value)
        else:
            data.integer(value, 0, frame_rows, 4)
    if 0 <= slot < 4:
        data.u8(slot)
    else:
        data.u8(255)
        data.u32(slot)
    if multisampled:
        data.u8(multisampled)
    return data.bytes()


COMPOSE_CASES = {
    "whole_x8r8g8b8_left_on_top": compose_case((22, 8, 6, 0), (22, 8, 6, 0), settings=(1, 0, 0, 0)),
    "rects_r5g6b5_bands": compose_case(
        (23, 16, 24, 4), (23, 20, 30, 0),
        rects=(("in", (2, 1, 14, 23)), ("at", 5, 3)), settings=(0, 2, 3, 1), slot=1),
    "r8g8b8_padded_bands": compose_case((20, 5, 7, 3), (20, 5, 7, 3), settings=(1, 1, 1, 1),
                                        slot=2),
    "map_capacity_4096_rows": compose_case((21, 4, 4096, 0), (21, 4, 4096, 0),
                                           settings=(1, 10, 20, 10), slot=3),
    "too_tall_4097_rows": compose_case((22, 2, 4097, 0), (22, 2, 4097, 0)),
    "p8_bands_unpainted": compose_case((41, 9, 10, 0), (41, 9, 10, 0), settings=(0, 2, 2, 2)),
    "a8_bottom_band_refused": compose_case((28, 6, 8, 0), (28, 6, 8, 0), settings=(0, 0, 0, 3)),
    "lock_refused": compose_case((22, 6, 8, 0), (22, 6, 8, 0), settings=(1, 1, 0, 2),
                                 refuse_lock=True),
    "undefined_format": compose_case((0xDEADBEEF, 4, 4, 2), (0xDEADBEEF, 4, 4, 2),
                                     settings=(1, 1, 0, 1)),
    "undefined_format_wider_than_int32": compose_case((99, 0xFFFFFFFF, 3, 0), (99, 0xFFFFFFFF, 3, 0),
                                                      settings=(1, 0, 0, 0)),
    "sizes_differ": compose_case((22, 8, 6, 0), (22, 8, 5, 0)),
    "formats_differ": compose_case((22, 8, 6, 0), (21, 8, 6, 0)),
    "slot_past_store": compose_case((22, 4, 4, 0), (22, 4, 4, 0), slot=0xFFFFFFFF),
    "inverted_negative_rects": compose_case(
        (22, 8, 8, 0), (22, 8, 8, 0),
        rects=(("raw", (5, 6, 1, -2)), ("raw", (-0x80000000, 0, 0x7FFFFFFF, 8)))),
    "bands_wrap_round": compose_case((22, 4, 8, 0), (22, 4, 8, 0),
                                     settings=(1, 0xFFFFFFFF, 0, 9)),
    "null_device": compose_case((22, 4, 4, 0), (22, 4, 4, 0), absent=0xE1),
    "refusing_device_lockable": compose_case((22, 6, 12, 0), (22, 6, 12, 0),
                                             settings=(1, 1, 2, 1), refuse_same=True),
    "refusing_device_unlockable": compose_case((23, 6, 12, 2), (23, 6, 12, 2),
                                               settings=(0, 1, 2, 0), refuse_same=True,
                                               refuse_lock=True),
    "refusing_device_no_way_left": compose_case((22, 6, 12, 0), (22, 6, 12, 0),
                                                settings=(1, 0, 0, 0), refuse_same=True,
                                                refuse_lock=True, refuse_temporary=True),
    "third_copy_refused": compose_case((22, 4, 16, 0), (22, 4, 16, 0), settings=(0, 2, 0, 2),
                                       refused_copy=3),
    "one_surface_same_rect": compose_case((22, 8, 10, 0), (22, 8, 10, 0), settings=(1, 1, 1, 1),
                                          one_surface=True),
    "one_surface_side_by_side_refusing": compose_case(
        (22, 16, 10, 0), (22, 16, 10, 0), rects=(("in", (0, 0, 8, 10)), ("at", 8, 0)),
        settings=(0, 1, 0, 1), one_surface=True, refuse_same=True),
    "one_surface_no_temporary": compose_case((21, 8, 10, 0), (21, 8, 10, 0), settings=(1, 0, 2, 0),
                                             one_surface=True, refuse_temporary=True),
    "render_targets_on_vulkan": compose_case((22, 6, 12, 0), (22, 6, 12, 0), settings=(1, 1, 2, 1),
                                             refuse_same=True, host=0x10 | 3 | (3 << 2)),
    "render_target_and_managed_on_vulkan": compose_case(
        (22, 6, 12, 0), (22, 6, 12, 0), settings=(0, 1, 2, 1), refuse_same=True,
        host=0x10 | 3 | (1 << 2)),
    "image_and_render_target_on_vulkan": compose_case(
        (23, 6, 12, 2), (23, 6, 12, 2), settings=(1, 0, 2, 1), refuse_same=True,
        host=0x10 | 0 | (3 << 2)),
    "a8p8_images_over_direct3d9": compose_case((40, 6, 12, 0), (40, 6, 12, 0),
                                               settings=(1, 1, 0, 0), refuse_same=True, host=0x20),
    "render_target_without_temporary_render_target": compose_case(
        (22, 6, 12, 0), (22, 6, 12, 0), settings=(0, 1, 1, 1), refuse_same=True,
        host=0x40 | 3 | (2 << 2)),
    "one_render_target_both_eyes": compose_case((22, 8, 10, 0), (22, 8, 10, 0),
                                                settings=(1, 1, 1, 1), one_surface=True,
                                                refuse_same=True, host=3),
    "multisampled_both_in_place": compose_case((22, 8, 12, 0), (22, 8, 12, 0),
                                               settings=(1, 1, 2, 1), host=3 | (3 << 2),
                                               multisampled=0x03),
    "multisampled_both_copies_within_refused": compose_case(
        (22, 8, 12, 0), (22, 8, 12, 0), settings=(0, 1, 2, 1), host=3 | (3 << 2),
        multisampled=0x03 | 0x08 | 0x10),
    "multisampled_first_managed_second": compose_case(
        (22, 8, 12, 0), (22, 8, 12, 0), settings=(1, 2, 0, 1), host=3 | (1 << 2),
        multisampled=0x01 | 0x08 | 0x10 | 0x20),
    "multisampled_first_image_second_in_place": compose_case(
        (21, 8, 12, 0), (21, 8, 12, 0), settings=(0, 0, 3, 0), host=3 | (0 << 2),
        multisampled=0x01 | 0x08),
    "multisampled_second_only": compose_case((22, 8, 12, 0), (22, 8, 12, 0),
                                             settings=(1, 1, 1, 1), host=3 | (3 << 2),
                                             multisampled=0x02 | 0x80),
    "multisampled_no_target_of_its_type": compose_case(
        (22, 8, 12, 0), (22, 8, 12, 0), settings=(1, 1, 1, 1), host=3 | (3 << 2),
        multisampled=0x03 | 0x10 | 0x40),
    "multisampled_one_surface_side_by_side": compose_case(
        (22, 16, 10, 0), (22, 16, 10, 0), rects=(("in", (0, 0, 8, 10)), ("at", 8, 0)),
        settings=(1, 1, 1, 1), one_surface=True, host=2, multisampled=0x01 | 0x10),
}

# --- registry_fuzz ----------------------------------------------------------

SETTING_NAMES = ["LeftOnTop", "TopBlackLines", "MidBlackLines", "BottomBlackLines"]


def name(data, text):
    """A setting name (any case, exact letters) through the flip path, any
    other bytes through the raw path."""
    for index, setting in enumerate(SETTING_NAMES):
        if text.lower() == setting.lower().encode():
            data.u8(index)
            flips = sum(1 << i for i, c in enumerate(text) if c != ord(setting[i]))
            data.u32(flips)
            return
    data.u8(128)
    data.string(text)


def value(data, value_name, payload, kind=4):
    data.u8(0)  # set
    name(data, value_name)
    data.u32(kind)
    if len(payload) <= 8:
        data.u8(len(payload))
    else:
        data.u8(160)
        data.integer(len(payload), 0, 300, 8)
    data.raw(payload)


def delete(data, value_name):
    data.u8(224)
    name(data, value_name)


def dword(v):
    return v.to_bytes(4, "little")


def registry_case(slot, operations):
    data = Input()
    data.u8(slot)
    for op in operations:
        op(data)
    return data.bytes()


REGISTRY_CASES = {
    "four_dwords": registry_case(0, [
        lambda d: value(d, b"LeftOnTop", dword(1)),
        lambda d: value(d, b"TopBlackLines", dword(10)),
        lambda d: value(d, b"MidBlackLines", dword(20)),
        lambda d: value(d, b"BottomBlackLines", dword(0xFFFFFFFF)),
    ]),
    "mixed_case_and_string": registry_case(1, [
        lambda d: value(d, b"lefTONtop", dword(1)),
        lambda d: value(d, b"BOTTOMBLACKLINES", b"12\0", kind=1),
        lambda d: value(d, b"BottomBlackLine", dword(7)),
    ]),
    "oversized_before_wanted": registry_case(2, [
        lambda d: value(d, b"N" * 85, dword(5)),
        lambda d: value(d, b"Big", bytes(range(256)) + b"\x01"),
        lambda d: value(d, b"MidBlackLines", bytes(i % 255 + 1 for i in range(256))),
        lambda d: value(d, b"TopBlackLines", b"\x34\x12", kind=3),
    ]),
    "embedded_nul_name": registry_case(0, [
        lambda d: value(d, b"LeftOnTop\0junk", dword(3)),
        lambda d: value(d, b"", dword(9)),
        lambda d: value(d, b"MidBlackLines", b""),
    ]),
    "replace_and_delete": registry_case(1, [
        lambda d: value(d, b"TopBlackLines", dword(4)),
        lambda d: value(d, b"Other", dword(8), kind=0xFFFFFFFF),
        lambda d: value(d, b"TOPBLACKLINES", b"\x07", kind=3),
        lambda d: delete(d, b"other"),
        lambda d: delete(d, b"Missing"),
        lambda d: value(d, b"Back\\slash", dword(2)),
    ]),
}

# --- reg_file_fuzz ----------------------------------------------------------

KEY = "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\"

REG_CASES = {
    "regedit4_ansi": (
        "REGEDIT4\r\n\r\n; slot 0\r\n[" + KEY + "0]\r\n\"LeftOnTop\"=dword:00000001\r\n"
        "\"TopBlackLines\"=dword:0000000a\r\n\"MidBlackLines\" = dword:00000014\r\n"
        "[" + KEY + "1]\r\n\"bottomblacklines\"=hex:0a,00,00,00\r\n").encode("latin-1"),
    "version5_utf16": (
        "Windows Registry Editor Version 5.00\r\n\r\n[" + KEY + "2]\r\n"
        "@=\"default \\\"quoted\\\" \\\\ value\"\r\n"
        "\"LeftOnTop\"=hex(b):01,00,00,00,\\\r\n  00,00,00,00\r\n"
        "\"TopBlackLines\"=hex(4):02,00,00,00\r\n\"Gone\"=-\r\n"
        "[-" + KEY + "3]\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"X\"=\"y\"\r\n"
    ).encode("utf-16-le").join([b"\xff\xfe", b""]),
    "utf8_bom_latin1_name": b"\xef\xbb\xbf" + (
        "Windows Registry Editor Version 5.00\n[" + KEY + "0]\n\"Caf\u00e9\"=dword:00000003\n"
        "\"\u20ac\"=\"euro\"\n").encode("utf-8"),
    "bad_header": b"REGEDIT5\r\n[HKEY_LOCAL_MACHINE\\X]\r\n",
    "bad_line_after_values": (
        "REGEDIT4\n[" + KEY + "0]\n\"LeftOnTop\"=dword:1\n\"TopBlackLines\"=dword:xyz\n").encode(),
    "odd_utf16": b"\xff\xfeR\x00E",
}

# --- png_load_fuzz ----------------------------------------------------------


def png_chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, depth, colour, rows, interlace=0, extra=b"", crc_ok=True):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    raw = b"".join(b"\0" + row for row in rows)
    data = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))
    if not crc_ok:
        data = data[:29] + bytes([data[29] ^ 0xFF]) + data[30:]  # IHDR's checksum
    return data


def steered(format_index, data, keep_checksums=False):
    return bytes([(format_index << 1) | (1 if keep_checksums else 0)]) + data


PNG_CASES = {
    "rgb8_4x3": steered(0, png(4, 3, 8, 2, [bytes(range(r * 12, r * 12 + 12)) for r in range(3)])),
    "gray1_8x2": steered(1, png(8, 2, 1, 0, [b"\xa5", b"\x5a"])),
    "gray16_2x2": steered(2, png(2, 2, 16, 0, [b"\x12\x34\xff\xff", b"\x00\x00\x80\x00"])),
    "palette4_trns_3x3": steered(3, png(
        3, 3, 4, 3, [b"\x01\x20", b"\x12\x00", b"\x21\x10"],
        extra=png_chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])) +
        png_chunk(b"tRNS", b"\x80"))),
    "gray_alpha8_2x2": steered(4, png(2, 2, 8, 4, [b"\x10\xff\x20\x00", b"\x30\x80\x40\x40"])),
    "rgba16_2x1": steered(5, png(2, 1, 16, 6, [bytes(range(16))])),
    "interlaced_1x1": steered(6, png(1, 1, 8, 2, [b"\x01\x02\x03"], interlace=1)),
    "too_wide": steered(0, png(16385, 1, 8, 0, [b""])),
    "header_only": steered(0, png(4, 3, 8, 2, [b""])[:33]),
    "bad_checksum_kept": steered(0, png(1, 1, 8, 0, [b"\x7f"], crc_ok=False), keep_checksums=True),
}


def write(root, target, cases):
    directory = os.path.join(root, target)
    os.makedirs(directory, exist_ok=True)
    for case, content in cases.items():
        with open(os.path.join(directory, case), "wb") as f:
            f.write(content)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    if len(sys.argv) > 1:
        root = sys.argv[1]
    write(root, "compose_fuzz", COMPOSE_CASES)
    write(root, "registry_fuzz", REGISTRY_CASES)
    write(root, "reg_file_fuzz", REG_CASES)
    write(root, "png_load_fuzz", PNG_CASES)


if __name__ == "__main__":
    main()
