#include "engine/ImageDecoder.h"

#include "engine/FileCompare.h"
#include "platform/PathUtil.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <array>
#include <mutex>
#include <new>
#include <unistd.h>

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

// The decoder's last picture, kept per thread: the next picture of the same
// size and format is decoded into the same memory instead of fresh pages.
thread_local QImage decodeCache;

// Copies decoded pixels into B, G, R rows; alpha is dropped, not blended.
void ToBitmap24(const QImage& image, TBitmap24& bmp) {
    bmp.width = image.width();
    bmp.height = image.height();
    bmp.bytes.resize(bmp.Stride() * static_cast<std::size_t>(bmp.height));
    if (image.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < bmp.height; ++y) {
            const uchar* src = image.constScanLine(y);
            uint8_t* dst = bmp.Row(y);
            for (int x = 0; x < bmp.width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = src[x];
        }
        return;
    }
    // RGB32 and ARGB32 keep each pixel as B, G, R, A bytes in memory on this
    // (little-endian) system; the alpha byte is dropped.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    for (int y = 0; y < bmp.height; ++y) {
        const uchar* src = image.constScanLine(y);
        uint8_t* dst = bmp.Row(y);
        for (int x = 0; x < bmp.width; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
}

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

bool LoadBitmap(const std::string& path, TBitmap24& into) {
    into.width = into.height = 0;
    into.bytes.clear();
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
    QImage& image = decodeCache;
    if (!reader.read(&image) || image.isNull()) {
        image = QImage();
        return false;
    }
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        break;
    default:
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull()) return false;
    }
    try {
        ToBitmap24(image, into);
    } catch (const std::bad_alloc&) {
        into = TBitmap24();
        image = QImage();
        return false;
    }
    // Only photos are worth keeping memory for; small pictures are cheap to allocate.
    if (image.sizeInBytes() < (qsizetype(8) << 20)) image = QImage();
    return true;
}

std::optional<TBitmap24> LoadBitmap(const std::string& path) {
    TBitmap24 bmp;
    if (!LoadBitmap(path, bmp)) return std::nullopt;
    return bmp;
}

bool IsImageFile(std::string_view fileName) {
    std::string_view name = platform::NamePart(fileName);
    std::string_view ext = platform::ExtensionPart(name);
    // A bare extension ("jpeg") counts as well as a file name ("a.jpeg").
    if (!ext.empty()) ext.remove_prefix(1);
    else ext = name;
    if (ext.empty()) return false;
    const std::string upper = platform::UpperName(ext);
    for (std::string_view e : ImageExtensions)
        if (upper == e) return true;
    return false;
}

void EmptyMemoryStream() {
    decodeCache = QImage();
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace imagedecoder
