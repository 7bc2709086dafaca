#pragma once
// Pictures for the image tests, made with Qt and saved as real encoded files.
#include "engine/Bitmap24.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cmath>
#include <cstdint>
#include <string>

// A photo-like picture: soft colour fields, a few blurred blobs and fine
// grain. Its shapes depend on position relative to the picture size, so
// pictures of the same seed at different sizes show the same scene.
inline QImage PhotoLike(int w, int h, uint32_t seed) {
    QImage img(w, h, QImage::Format_RGB32);
    auto rnd = [state = seed * 2654435761u + 12345u]() mutable {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 0xFFFF) / 65535.0;
    };
    struct Blob {
        double x, y, r, cr, cg, cb;
    } blobs[6];
    for (Blob& b : blobs) b = {rnd(), rnd(), 0.1 + 0.25 * rnd(), 255 * rnd(), 255 * rnd(), 255 * rnd()};
    const double fx = 1 + 3 * rnd(), fy = 1 + 3 * rnd(), phase = 6.28 * rnd();
    uint32_t grain = seed + 7;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const double v = (y + 0.5) / h;
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w;
            double r = 90 + 60 * std::sin(fx * u * 6.28 + phase), g = 110 + 50 * std::cos(fy * v * 6.28),
                   b = 100 + 40 * std::sin((u + v) * 5 + phase);
            for (const Blob& bl : blobs) {
                const double d2 = ((u - bl.x) * (u - bl.x) + (v - bl.y) * (v - bl.y)) / (bl.r * bl.r);
                const double k = std::exp(-d2 * 2);
                r += (bl.cr - r) * k;
                g += (bl.cg - g) * k;
                b += (bl.cb - b) * k;
            }
            grain = grain * 1103515245u + 12345u;
            const int n = static_cast<int>((grain >> 16) % 7) - 3;
            auto clamp = [](double c) { return static_cast<int>(std::lround(std::fmin(255.0, std::fmax(0.0, c)))); };
            line[x] = qRgb(clamp(r + n), clamp(g + n), clamp(b + n));
        }
    }
    return img;
}

inline QImage Brightened(const QImage& src, int delta) {
    QImage img = src.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            auto c = [&](int v) { return std::min(255, std::max(0, v + delta)); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return img;
}

inline QImage Resized(const QImage& src, int w, int h) {
    return src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Encodes with the real encoder of the format ("jpeg", "png", "bmp", "tiff", "gif").
inline std::string Encoded(const QImage& img, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(img)) return {};
    return bytes.toStdString();
}

inline uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : bytes) {
        crc ^= ch;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string PngChunk(const std::string& type, const std::string& data) {
    return Be32(static_cast<uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

// A valid PNG header that declares a huge picture, with almost no data behind it.
inline std::string PngDeclaring(uint32_t w, uint32_t h) {
    std::string ihdr = Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + PngChunk("IEND", "");
}

// A bitmap of one colour per pixel given by a function (x, y) -> (b, g, r).
template <class F> TBitmap24 MakeBitmap(int w, int h, F colour) {
    TBitmap24 bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = bmp.Pixel(x, y);
            colour(x, y, p[0], p[1], p[2]);
        }
    return bmp;
}
