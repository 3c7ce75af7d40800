#!/usr/bin/env python3
"""Raw edits of a built installer for the integrity tests, made in place in
the file so that the builder's digest record stays where it is.

  payload_patch.py IN OUT EDIT

EDIT:
  size-bit=I     flips bit 3 of EntrySizes[I] in the payload header
  strip-digest   turns the digest record into padding (an older payload)
  digest-byte    flips one bit of the digest record's header digest
  swap           swaps the 4 KB pieces at offsets 0 and 8192 of the data that
                 begins with MARK (see below); every additive checksum stays
  edits          adds 1 to the byte at offset 100 and subtracts 1 from the
                 byte at offset 200 of that data; every additive checksum stays
  last-block     flips one bit in the middle of the archive's last stored
                 block and sets that block's checksum and the archive
                 checksum to match (strip the digest record first, or its
                 CRC-32C finds the change)
The data of the swap and edits cases is found by its first 16 bytes, given
in the environment as hex in PATCH_MARK.
"""
import os
import struct
import sys


def payload_offset(data):
    pe = struct.unpack_from("<H", data, 60)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    for i in range(count):
        header = table + 40 * i
        if data[header:header + 8].rstrip(b"\0") == b".setup":
            return struct.unpack_from("<I", data, header + 20)[0]
    sys.exit("payload_patch: no .setup section")


def checksum(data):
    """The additive checksum of the payload's blocks and archive."""
    words = len(data) // 4
    total = 0x79E2BC9D + sum(struct.unpack_from("<%dI" % words, data))
    for byte in data[4 * words:]:
        total += byte - 256 if byte > 127 else byte
    return (total + len(data)) & 0xFFFFFFFF


def main():
    source, target, edit = sys.argv[1:4]
    data = bytearray(open(source, "rb").read())
    raw = payload_offset(data)
    version_end = data.index(b"\0", raw + 4) + 1
    fields = version_end  # ConfigSize, ConfigKey, ImageChecksum, PayloadEnd, EntryCount, ...
    payload_end = struct.unpack_from("<i", data, fields + 12)[0]
    sizes = fields + 28
    digest = raw + payload_end
    if edit.startswith("size-bit="):
        data[sizes + 4 * int(edit[9:])] ^= 0x08
    elif edit == "strip-digest":
        if data[digest:digest + 4] != b"BRDG":
            sys.exit("payload_patch: no digest record")
        data[digest:digest + 4] = b"\0\0\0\0"
    elif edit == "digest-byte":
        data[digest + 12] ^= 0x01
    elif edit in ("swap", "edits"):
        mark = bytes.fromhex(os.environ["PATCH_MARK"])
        at = data.index(mark, raw)
        if edit == "swap":
            first, second = data[at:at + 4096], data[at + 8192:at + 12288]
            data[at:at + 4096], data[at + 8192:at + 12288] = second, first
        else:
            data[at + 100] += 1
            data[at + 200] -= 1
    elif edit == "last-block":
        count = struct.unpack_from("<i", data, fields + 16)[0]
        archive_size = struct.unpack_from("<i", data, fields + 20)[0]
        start = fields + 28 + 4 * count + struct.unpack_from("<i", data, fields)[0]
        at = last = start
        while at < start + archive_size:
            last = at
            at += 8 + struct.unpack_from("<I", data, at)[0]
        stored = struct.unpack_from("<I", data, last)[0]
        data[last + 8 + stored // 2] ^= 0x40
        struct.pack_into("<I", data, last + 4, checksum(bytes(data[last + 8:last + 8 + stored])))
        struct.pack_into("<I", data, fields + 24, checksum(bytes(data[start:start + archive_size])))
    else:
        sys.exit("payload_patch: unknown edit " + edit)
    open(target, "wb").write(data)


main()
