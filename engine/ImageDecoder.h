#pragma once
// Image loading: turns an image file into a 24-bit bitmap through the Qt image
// decoders (the format plugins add TIFF). Safe to call from several threads.
// Pictures come the right way up as their orientation tag says, with
// transparent parts laid over white.
//
// Decoding a picture needs its whole decoded image in memory (JPEG photos that
// need no turning excepted: they are decoded a row at a time), and a small file
// can declare a huge picture. The threads that decode therefore share one
// memory budget: a decode first reserves what the picture's header says it
// will need and waits while the others hold too much of the budget; a picture
// that needs more than the whole budget waits until nothing else is decoded.
#include "engine/Bitmap24.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace imagedecoder {

// The decoder allocates at most this much for one picture: large photos load,
// decompression bombs do not.
inline constexpr int AllocationLimitMb = 1024;
// What the decoding threads may hold together, in bytes.
inline constexpr int64_t DefaultMemoryBudget = int64_t(AllocationLimitMb) << 20;

// True when every image extension (BMP GIF JPG JPE JPEG PNG TIF TIFF) can be decoded.
bool DecodersAvailable();

// Receives a decoded picture row by row, from the top, as B, G, R bytes.
class IRowSink {
public:
    virtual ~IRowSink() = default;
    // False refuses the picture.
    virtual bool Begin(int32_t width, int32_t height) = 0;
    virtual void Row(const uint8_t* bgr) = 0;
};

// Decodes a regular file's picture into the sink: false when the file is not
// a regular file, not a picture of one of the image formats, cannot be decoded
// within the allocation limit, or the sink refuses it. Needs no full 24-bit
// copy of the picture beside the decoded image.
bool DecodeRows(const std::string& path, IRowSink& sink);

// The picture of a regular file as a 24-bit bitmap, or none when the file is
// not a regular file, is not a picture of one of the image formats, or cannot
// be decoded within the allocation limit.
std::optional<TBitmap24> LoadBitmap(const std::string& path);
// The same into a bitmap whose memory is reused (it is left empty on failure).
bool LoadBitmap(const std::string& path, TBitmap24& into);

// True when the file name's extension is one of the image extensions, in any case.
bool IsImageFile(std::string_view fileName);
// True for the image extensions, with or without the leading ".", in any case.
bool IsImageExtension(std::string_view extension);

// Gives back the decoding memory this thread keeps for the next picture, and
// freed memory to the system.
void EmptyMemoryStream();

// The shared memory budget of the decoding threads. Lowering it suits a
// machine with little memory; it takes effect for decodes that start later.
void SetMemoryBudget(int64_t bytes);
int64_t MemoryBudget();
// The most the decodes have held at once since the last reset, in bytes.
int64_t MemoryBudgetPeak();
void ResetMemoryBudgetPeak();

} // namespace imagedecoder
