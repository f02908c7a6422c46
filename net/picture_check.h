// What a house-ad picture must be before it is kept: a PNG (by its signature and header), at most
// kMaxPictureBytes long and kMaxPictureSide pixels on a side. Only the file's first bytes and its
// size are read: nothing is decoded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kx {

inline constexpr size_t kMaxPictureBytes = size_t{1} << 20;
inline constexpr int kMaxPictureSide = 2048;

// "" for a picture that may be kept, otherwise why not. Safe on any thread.
std::string checkPicture(const std::string& path);
// The same for the file's bytes (its first 24 are enough; `size` is the whole file's).
std::string checkPictureBytes(std::string_view head, size_t size);

}  // namespace kx
