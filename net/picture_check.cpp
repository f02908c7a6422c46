/*
 * Judges a picture from its size and first 24 bytes: checkPicture() reads them from disk and
 * checkPictureBytes() decides, returning the reason for a refusal.
 */
#include "net/picture_check.h"

#include <cstdint>
#include <fstream>

namespace kx {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";

// Needs four bytes from `at`. Each goes through uint8_t so that a negative char does not spread
// its sign; 00 00 02 80 gives 640.
uint32_t bigEndian(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}

}  // namespace

std::string checkPictureBytes(std::string_view head, size_t size) {
  if (size > kMaxPictureBytes) return "larger than " + std::to_string(kMaxPictureBytes) + " bytes";
  // The signature, then the header chunk: its length 13, "IHDR", the width and the height.
  if (head.size() < 24 || head.substr(0, 8) != kSignature) return "not a PNG picture";
  if (bigEndian(head, 8) != 13 || head.substr(12, 4) != "IHDR") return "not a PNG picture (no header chunk)";
  const uint32_t w = bigEndian(head, 16), h = bigEndian(head, 20);
  if (w == 0 || h == 0 || w > uint32_t(kMaxPictureSide) || h > uint32_t(kMaxPictureSide))
    return "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels (at most " +
           std::to_string(kMaxPictureSide) + " on a side)";
  return {};
}

std::string checkPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "cannot read " + path;
  // A failed tellg() gives -1, which turns into a huge size and is refused as too large.
  const auto size = static_cast<size_t>(in.tellg());
  in.seekg(0);
  std::string head(24, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  // A shorter file leaves fewer than 24 bytes here and is refused.
  head.resize(static_cast<size_t>(in.gcount()));
  return checkPictureBytes(head, size);
}

}  // namespace kx
