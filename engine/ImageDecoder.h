#pragma once
// Image loading: turns an image file into a 24-bit bitmap through the Qt image
// decoders (the format plugins add TIFF). Safe to call from several threads.
#include "engine/Bitmap24.h"

#include <optional>
#include <string>
#include <string_view>

namespace imagedecoder {

// The decoder allocates at most this much for one picture: large photos load,
// decompression bombs do not.
inline constexpr int AllocationLimitMb = 1024;

// True when every image extension (BMP GIF JPG JPE JPEG PNG TIF TIFF) can be decoded.
bool DecodersAvailable();

// The picture of a regular file as a 24-bit bitmap, or none when the file is
// not a regular file, is not a picture of one of the image formats, or cannot
// be decoded within the allocation limit.
std::optional<TBitmap24> LoadBitmap(const std::string& path);
// The same into a bitmap whose memory is reused (it is left empty on failure).
bool LoadBitmap(const std::string& path, TBitmap24& into);

// True for the image extensions, with or without the leading ".", in any case.
bool IsImageFile(std::string_view fileName);

// Gives back the decoding memory this thread keeps for the next picture, and
// freed memory to the system.
void EmptyMemoryStream();

} // namespace imagedecoder
