#pragma once
// JPEG pictures decoded a row at a time straight from the file. A photo then
// never exists whole in memory: the decoder hands each row on as it is made.
// Only pictures in RGB or grey are taken; they come out exactly as the image
// decoders' JPEG plugin gives them (the same library with the same settings).
#include "engine/ImageDecoder.h"

#include <cstdint>
#include <memory>

namespace imagedecoder {

class TJpegRows {
public:
    // Reads the picture in the open file from its start; the file is not
    // closed here and its position is left alone.
    explicit TJpegRows(int fd);
    ~TJpegRows();
    TJpegRows(const TJpegRows&) = delete;
    TJpegRows& operator=(const TJpegRows&) = delete;

    // Reads the header: false when it is broken or the picture is neither RGB
    // nor grey (CMYK pictures are left to the plugin).
    bool ReadHeader();
    int32_t Width() const;
    int32_t Height() const;
    bool Grey() const;
    // What the decoder itself holds while decoding, in bytes: a progressive
    // picture keeps all its coefficients, a baseline one a stripe of rows.
    int64_t WorkingBytes() const;
    // Hands the rows to the sink as B, G, R bytes; false when the data is
    // broken beyond what the decoder makes good, or the sink refuses.
    bool Decode(IRowSink& sink);

    // The library's state, reached from its callbacks.
    struct TState;

private:
    std::unique_ptr<TState> s_;
};

} // namespace imagedecoder
