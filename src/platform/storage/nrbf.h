// The binary object format of .NET remoting streams, for the one shape the toy
// stores: a stream whose root object is a single string (or null).
//
//   SerializationHeaderRecord  0x00, rootId i32, headerId i32, major i32 = 1, minor i32 = 0
//   BinaryObjectString         0x06, objectId i32, length-prefixed UTF-8 value
//   (or ObjectNull             0x0A for a null root)
//   MessageEnd                 0x0B
//
// Integers are little-endian; a length prefix is the byte count in 7-bit groups,
// least significant first, the high bit set on every byte but the last (at most 5).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vt::nrbf {

// The whole stream for a string root with object id 1.
std::string WriteStringRoot(std::string_view utf8);

// The length prefix alone (exposed for tests and the reader's mirror).
std::string EncodeLength(uint32_t n);

enum class RootKind { String, Null, Invalid };

struct StringRoot {
  RootKind kind = RootKind::Invalid;
  std::string value;  // the root string when kind == String
  std::string error;  // what was wrong when kind == Invalid
};

// Reads a stream whose root is one string or null. Anything else (another
// record, a length past the end, bad UTF-8, bytes after the end record) is Invalid.
StringRoot ReadStringRoot(std::string_view bytes);

}  // namespace vt::nrbf
