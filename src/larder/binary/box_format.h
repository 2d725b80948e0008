#pragma once

// The byte layout of a box file: the one description of the format. The
// byte writer (binary_writer_impl) and the byte reader (binary_reader_impl)
// produce and consume exactly this; stored files depend on it, so it never
// changes.
//
// Numbers: uint32 is an unsigned 32-bit integer in 4 bytes, little-endian;
// binary64 is an IEEE 754 double in 8 bytes, little-endian. Every count is a
// uint32 unless marked otherwise.
//
// File: frames laid end to end from byte 0; no header, no gaps. A box file
// only grows (one frame per key a write touches) until a compaction rewrites
// it with one frame per live key.
//
// Frame (L bytes):
//
//   +--------+----------+---------------------+---------------+--------+
//   | L      | key type | key                 | value         | CRC    |
//   | uint32 | 1 byte   | type 0: uint32      | type byte and | uint32 |
//   |        |          | type 1: n (1 byte), | body; absent  |        |
//   |        |          |   n bytes UTF-8     | in a deletion |        |
//   +--------+----------+---------------------+---------------+--------+
//   0        4          5                                     L-4      L
//
//   L counts the whole frame, its own 4 bytes and the CRC's included, so
//   L >= 8. The CRC is CRC-32 (crypto/crc32.h) of bytes 0 .. L-5: length,
//   key and value. A frame whose key is followed directly by the CRC deletes
//   its key; a null value is the single type byte 0. Integer keys lie in
//   0 .. 2^32-1, string keys hold at most 255 bytes of UTF-8 (the empty
//   string included). Bytes between the end of the value and the CRC are
//   skipped.
//
//   Golden frames: key "a" -> true is 0D 00 00 00 01 01 61 03 01 6E 7F A5 87;
//   deleting "a" is 0B 00 00 00 01 01 61 3C 81 07 BD.
//
// Value: one type byte, then its body:
//
//   type  kind                  body
//   0     null                  (none)
//   1     integer               binary64 (the nearest to the int64; read back
//                               truncated toward zero)
//   2     double                binary64
//   3     bool                  1 byte: 1 or 0 (any non-zero reads as true)
//   4     string                count of UTF-8 bytes, the bytes
//   5     byte list             count, the bytes
//   6     integer list          count, one binary64 per element
//   7     double list           count, one binary64 per element
//   8     bool list             count, one byte per element
//   9     string list           count, per element: byte count, UTF-8 bytes
//   10    list of any values    count, per element: a whole value
//   11    map                   count, per entry: key and value, each a
//                               whole value, in insertion order
//   12    stored object list    count; box name length (1 byte); the name,
//                               1 byte per character; per element its key as
//                               in a frame (key type, key)
//   16    date-time, no zone    binary64: milliseconds since the epoch
//   17    big integer           n (1 byte); n ASCII characters of its decimal
//                               text (optional minus, digits)
//   18    date-time             binary64: milliseconds since the epoch; then
//                               1 byte: 1 in UTC, 0 in local time
//
//   0 to 12 are decoded directly; 16 to 18 belong to the type adapters the
//   store registers (adapters/). The other ids are unassigned and fail to
//   read. A list with a null element is always written as type 10.
//
// Damage: reading stops at the first frame that is incomplete, whose length
// is below 8, whose CRC differs or whose content cannot be decoded; the
// storage back end keeps the bytes from there on aside and cuts them off
// (backend/vm/storage_backend_vm.h).

#include <cstdint>

namespace tunora::larder {

// The type bytes of the built-in kinds.
enum BuiltInType : std::uint8_t {
    kTypeNull = 0,
    kTypeInt = 1,
    kTypeDouble = 2,
    kTypeBool = 3,
    kTypeString = 4,
    kTypeByteList = 5,
    kTypeIntList = 6,
    kTypeDoubleList = 7,
    kTypeBoolList = 8,
    kTypeStringList = 9,
    kTypeList = 10,
    kTypeMap = 11,
    kTypeLarderList = 12,
};

}  // namespace tunora::larder
