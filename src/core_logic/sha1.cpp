/*
 * Computes a SHA-1 digest in memory: the input is copied and padded to whole 64-byte blocks, each
 * block is mixed into five running words, and those words are printed as hexadecimal.
 */
#include "core_logic/sha1.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tavelune {
namespace {
// n must lie between 1 and 31, because a shift by 32 is undefined.
inline uint32_t rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
}  // namespace

std::string sha1_hex(std::string_view bytes) {
  std::array<uint32_t, 5> h{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::vector<uint8_t> msg(bytes.begin(), bytes.end());
  const uint64_t bits = static_cast<uint64_t>(msg.size()) * 8;
  // Padding leaves exactly 8 bytes for the length: 3 bytes of input become 1 + 52 zeros + 8 = 64
  // in total, while 56 bytes spill into a second block. The bit length is taken beforehand so that
  // padding is not counted.
  msg.push_back(0x80);
  while (msg.size() % 64 != 56) msg.push_back(0);
  for (int i = 7; i >= 0; --i) msg.push_back(static_cast<uint8_t>(bits >> (i * 8)));
  for (std::size_t off = 0; off < msg.size(); off += 64) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t(msg[off + 4 * i]) << 24) | (uint32_t(msg[off + 4 * i + 1]) << 16) |
             (uint32_t(msg[off + 4 * i + 2]) << 8) | uint32_t(msg[off + 4 * i + 3]);
    for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999u;
      else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1u;
      else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDCu;
      else f = b ^ c ^ d, k = 0xCA62C1D6u;
      const uint32_t t = rol(a, 5) + f + e + k + w[i];
      e = d, d = c, c = rol(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  // Each snprintf writes 8 digits and a terminator that the next one overwrites; the last
  // terminator lands in out[40].
  char out[41];
  for (int i = 0; i < 5; ++i) std::snprintf(out + i * 8, 9, "%08x", h[i]);
  return std::string(out, 40);
}

}  // namespace tavelune
