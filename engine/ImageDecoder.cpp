#include "engine/ImageDecoder.h"

#include "engine/FileCompare.h"
#include "engine/JpegRows.h"
#include "platform/PathUtil.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <unistd.h>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace imagedecoder {

namespace {

constexpr std::array<std::string_view, 8> ImageExtensions = {"BMP", "GIF", "JPG", "JPE", "JPEG", "PNG", "TIF", "TIFF"};

// The decoder's names for the formats of the image extensions. Other formats the
// plugins know (TGA, WBMP, PPM, XPM, ...) have weak or textual signatures and
// would turn ordinary files into "pictures", so they are never decoded here.
bool WantedFormat(const QByteArray& format) {
    return format == "bmp" || format == "gif" || format == "jpeg" || format == "jpg" || format == "png" ||
           format == "tiff" || format == "tif";
}

void SetUpDecoder() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(AllocationLimitMb); });
}

// The budget the decoding threads share. Reservations are served in the order
// they were asked for, so a large picture is not starved by a stream of small ones.
class TMemoryBudget {
public:
    void Reserve(int64_t bytes) {
        std::unique_lock lock(m_);
        const uint64_t ticket = nextTicket_++;
        // A picture above the whole budget fits only when nothing else is decoded.
        changed_.wait(lock, [&] { return serving_ == ticket && (used_ == 0 || used_ + bytes <= budget_); });
        ++serving_;
        used_ += bytes;
        peak_ = std::max(peak_, used_);
        changed_.notify_all();
    }
    void Release(int64_t bytes) {
        {
            std::lock_guard lock(m_);
            used_ -= bytes;
        }
        changed_.notify_all();
    }
    void SetBudget(int64_t bytes) {
        {
            std::lock_guard lock(m_);
            budget_ = std::max<int64_t>(bytes, 1);
        }
        changed_.notify_all();
    }
    int64_t Budget() {
        std::lock_guard lock(m_);
        return budget_;
    }
    int64_t Peak() {
        std::lock_guard lock(m_);
        return peak_;
    }
    void ResetPeak() {
        std::lock_guard lock(m_);
        peak_ = used_;
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    int64_t budget_ = DefaultMemoryBudget;
    int64_t used_ = 0, peak_ = 0;
    uint64_t nextTicket_ = 0, serving_ = 0;
};

TMemoryBudget& Budget() {
    static TMemoryBudget budget;
    return budget;
}

// Holds a part of the budget for one decode.
class TBudgetHold {
public:
    explicit TBudgetHold(int64_t bytes) : bytes_(bytes) { Budget().Reserve(bytes_); }
    ~TBudgetHold() { Budget().Release(bytes_); }
    TBudgetHold(const TBudgetHold&) = delete;
    TBudgetHold& operator=(const TBudgetHold&) = delete;

private:
    int64_t bytes_;
};

// Decoded images kept for reuse live outside the budget, so all threads together
// keep only a little: enough for a 24-megapixel photo per thread (fresh pages
// for each one cost a fifth of the decoding time).
constexpr qsizetype CacheKeepMin = qsizetype(8) << 20;
constexpr qsizetype CacheKeepMax = qsizetype(128) << 20;
constexpr int64_t CacheTotalMax = int64_t(256) << 20;
std::atomic<int64_t> cachedTotal{0};

// The decoder's last picture, kept per thread: the next picture of the same
// size and format is decoded into the same memory instead of fresh pages.
class TDecodeCache {
public:
    ~TDecodeCache() { Drop(); }
    QImage image;

    void Drop() {
        image = QImage();
        cachedTotal -= counted_;
        counted_ = 0;
    }
    // Keeps the image when it is a photo and the threads' share allows it.
    void KeepOrDrop() {
        const qsizetype size = image.sizeInBytes();
        if (size >= CacheKeepMin && size <= CacheKeepMax) {
            const int64_t more = int64_t(size) - counted_;
            if (cachedTotal.fetch_add(more) + more <= CacheTotalMax) {
                counted_ = size;
                return;
            }
            cachedTotal -= more;
        }
        Drop();
    }

private:
    int64_t counted_ = 0;
};

thread_local TDecodeCache decodeCache;

// Bytes a decode reserves: the decoded image as the header describes it, plus
// what the sink keeps per pixel. A header without a size reserves the whole budget.
int64_t DecodeEstimate(const QImageReader& reader, int sinkBytesPerPixel) {
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return Budget().Budget();
    const QImage::Format format = reader.imageFormat();
    int64_t bytesPerPixel = 4;
    if (format != QImage::Format_Invalid)
        bytesPerPixel = std::max<int64_t>(1, (QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8);
    // Turning a picture to its orientation makes a second image beside the decoded one.
    const int64_t images = reader.transformation() == QImageIOHandler::TransformationNone ? 1 : 2;
    return int64_t(size.width()) * int64_t(size.height()) * (images * bytesPerPixel + sinkBytesPerPixel);
}

// The decoders refuse a picture whose decoded image would exceed the allocation
// limit; the row-wise path keeps to the same limit, so the same pictures load.
bool WithinAllocationLimit(int64_t width, int64_t height, int64_t bitsPerPixel) {
    const int64_t bytesPerLine = ((width * bitsPerPixel + 31) >> 5) << 2;
    if (bytesPerLine * height > int64_t(AllocationLimitMb) << 20) {
        qWarning("QImageIOHandler: Rejecting image as it exceeds the current allocation limit of %i megabytes",
                 AllocationLimitMb);
        return false;
    }
    return true;
}

// What shows through transparent parts: white, as on a sheet of paper. Fixed,
// so that pictures that look the same give the same pixels whatever colours
// their transparent parts keep.
constexpr unsigned Background = 255;

// Hands the image's rows to the sink as B, G, R bytes, transparent parts laid
// over the background. Formats other than grey and 32-bit are converted a
// stripe at a time, so a large picture never exists twice.
bool EmitRows(const QImage& image, IRowSink& sink) {
    const int w = image.width(), h = image.height();
    if (!sink.Begin(w, h)) return false;
    // One byte of slack: a pixel is stored as four bytes, the fourth overwritten by the next.
    std::vector<uint8_t> row(static_cast<std::size_t>(w) * 3 + 1);
    // RGB32 and ARGB32 keep each pixel as B, G, R, A bytes in memory on this
    // (little-endian) system.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    auto from32 = [&](const uchar* src) {
        uint8_t* dst = row.data();
        for (int x = 0; x < w; ++x, src += 4, dst += 3) std::memcpy(dst, src, 4);
        sink.Row(row.data());
    };
    // Not premultiplied: c x a + background x (255 - a), divided by 255 and rounded.
    auto fromAlpha = [&](const uchar* src) {
        uint8_t* dst = row.data();
        for (int x = 0; x < w; ++x, src += 4, dst += 3) {
            const unsigned a = src[3];
            for (int ch = 0; ch < 3; ++ch)
                dst[ch] = static_cast<uint8_t>((src[ch] * a + Background * (255 - a) + 127) / 255);
        }
        sink.Row(row.data());
    };
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        for (int y = 0; y < h; ++y) {
            const uchar* src = image.constScanLine(y);
            uint8_t* dst = row.data();
            for (int x = 0; x < w; ++x, dst += 3) dst[0] = dst[1] = dst[2] = src[x];
            sink.Row(row.data());
        }
        return true;
    case QImage::Format_RGB32:
        for (int y = 0; y < h; ++y) from32(image.constScanLine(y));
        return true;
    case QImage::Format_ARGB32:
        for (int y = 0; y < h; ++y) fromAlpha(image.constScanLine(y));
        return true;
    default:
        break;
    }
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format target = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const int stripe = std::max(1, (4 << 20) / std::max(1, 4 * w));
    for (int y = 0; y < h; y += stripe) {
        const int n = std::min(stripe, h - y);
        const QImage part = image.copy(0, y, w, n).convertToFormat(target);
        if (part.isNull()) return false;
        for (int r = 0; r < n; ++r) {
            if (alpha) fromAlpha(part.constScanLine(r));
            else from32(part.constScanLine(r));
        }
    }
    return true;
}

// Decodes into the sink; sinkBytesPerPixel is what the sink itself keeps, so
// that the budget covers it too.
bool Decode(const std::string& path, IRowSink& sink, int sinkBytesPerPixel) {
    if (!DecodersAvailable()) return false;
    // Opened by us: a FIFO, device or link in place of a picture is never read.
    platform::TFileHandle handle = filecompare::OpenRegularFile(path);
    if (!handle) return false;
    QFile file;
    if (!file.open(handle.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return false;
    handle.Release(); // the QFile closes it now
    QImageReader reader(&file);
    // The format comes from the contents only; a name proves nothing.
    reader.setDecideFormatFromContent(true);
    if (!WantedFormat(reader.format())) return false;
    // Pictures are taken the right way up, as their orientation tag says and
    // as viewers show them.
    reader.setAutoTransform(true);
    try {
        // A photo the right way up is decoded a row at a time, without a whole image.
        if ((reader.format() == "jpeg" || reader.format() == "jpg") &&
            reader.transformation() == QImageIOHandler::TransformationNone) {
            TJpegRows jpeg(file.handle());
            if (jpeg.ReadHeader()) {
                if (!WithinAllocationLimit(jpeg.Width(), jpeg.Height(), jpeg.Grey() ? 8 : 32)) return false;
                const TBudgetHold hold(jpeg.WorkingBytes() + int64_t(jpeg.Width()) * jpeg.Height() * sinkBytesPerPixel);
                return jpeg.Decode(sink);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    QImage& image = decodeCache.image;
    // An image the decoder cannot reuse would be held beside the new one.
    if (!image.isNull() && (image.size() != reader.size() || image.format() != reader.imageFormat()))
        decodeCache.Drop();
    try {
        const TBudgetHold hold(DecodeEstimate(reader, sinkBytesPerPixel));
        if (!reader.read(&image) || image.isNull()) {
            decodeCache.Drop();
            return false;
        }
        const bool done = EmitRows(image, sink);
        decodeCache.KeepOrDrop();
        return done;
    } catch (const std::bad_alloc&) {
        decodeCache.Drop();
        return false;
    }
}

// Fills a 24-bit bitmap row by row.
class TBitmapSink : public IRowSink {
public:
    explicit TBitmapSink(TBitmap24& bmp) : bmp_(bmp) {}
    bool Begin(int32_t width, int32_t height) override {
        bmp_.width = width;
        bmp_.height = height;
        bmp_.bytes.resize(bmp_.Stride() * static_cast<std::size_t>(height));
        return true;
    }
    void Row(const uint8_t* bgr) override {
        if (y_ < bmp_.height) std::copy_n(bgr, bmp_.Stride(), bmp_.Row(y_++));
    }

private:
    TBitmap24& bmp_;
    int32_t y_ = 0;
};

} // namespace

bool DecodersAvailable() {
    static const bool available = [] {
        SetUpDecoder();
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (std::string_view ext : ImageExtensions) {
            QByteArray name = QByteArray(ext.data(), static_cast<qsizetype>(ext.size())).toLower();
            if (name == "jpe") name = "jpeg";
            if (!formats.contains(name)) return false;
        }
        return true;
    }();
    return available;
}

bool DecodeRows(const std::string& path, IRowSink& sink) { return Decode(path, sink, 0); }

bool LoadBitmap(const std::string& path, TBitmap24& into) {
    into.width = into.height = 0;
    into.bytes.clear();
    TBitmapSink sink(into);
    if (Decode(path, sink, 3)) return true;
    into = TBitmap24();
    return false;
}

std::optional<TBitmap24> LoadBitmap(const std::string& path) {
    TBitmap24 bmp;
    if (!LoadBitmap(path, bmp)) return std::nullopt;
    return bmp;
}

bool IsImageFile(std::string_view fileName) {
    // The extension of the name only: a file named "png" has none.
    return IsImageExtension(platform::ExtensionPart(platform::NamePart(fileName)));
}

bool IsImageExtension(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    if (extension.empty()) return false;
    const std::string upper = platform::UpperName(extension);
    for (std::string_view e : ImageExtensions)
        if (upper == e) return true;
    return false;
}

void EmptyMemoryStream() {
    decodeCache.Drop();
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void SetMemoryBudget(int64_t bytes) { Budget().SetBudget(bytes); }
int64_t MemoryBudget() { return Budget().Budget(); }
int64_t MemoryBudgetPeak() { return Budget().Peak(); }
void ResetMemoryBudgetPeak() { Budget().ResetPeak(); }

} // namespace imagedecoder
