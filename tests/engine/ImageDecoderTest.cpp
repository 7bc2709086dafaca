// Picture loading through the real decoders, on files made by the tests.
#include "tests/support/Pictures.h"

#include "engine/FileCompare.h"
#include "engine/ImageCompare.h"
#include "engine/ImageDecoder.h"
#include "engine/JpegRows.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <cstdio> // before jpeglib.h
#include <jpeglib.h>

using namespace imagedecoder;

namespace {

// A real JPEG whose frame header is changed to claim width x height.
std::string JpegDeclaring(uint16_t w, uint16_t h) {
    std::string jpeg = Encoded(PhotoLike(64, 48, 3), "jpeg", 80);
    const std::size_t sof = jpeg.find("\xFF\xC0");
    if (sof == std::string::npos) return {};
    jpeg[sof + 5] = static_cast<char>(h >> 8);
    jpeg[sof + 6] = static_cast<char>(h & 0xFF);
    jpeg[sof + 7] = static_cast<char>(w >> 8);
    jpeg[sof + 8] = static_cast<char>(w & 0xFF);
    return jpeg;
}

// A real PNG of w x h black pixels in a few hundred KB: the zlib stream repeats
// "258 more zero bytes" codes of the fixed Huffman table.
std::string BlackPngBomb(uint32_t w, uint32_t h) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t value, int n) {
        acc |= value << bits;
        bits += n;
        for (; bits >= 8; bits -= 8, acc >>= 8) out += static_cast<char>(acc & 0xFF);
    };
    auto code = [&](uint32_t c, int n) { // Huffman codes go most significant bit first
        uint32_t r = 0;
        for (int i = 0; i < n; ++i) r = (r << 1) | ((c >> i) & 1);
        put(r, n);
    };
    const uint64_t raw = uint64_t(h) * (1 + uint64_t(w) * 3); // a filter byte and RGB per row, all zero
    out = "\x78\x01";
    put(1, 1);     // last block
    put(1, 2);     // fixed Huffman codes
    code(0x30, 8); // literal 0
    uint64_t left = raw - 1;
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left) code(0x30, 8);
    code(0, 7); // end of block
    if (bits > 0) out += static_cast<char>(acc & 0xFF);
    const uint32_t adler = (static_cast<uint32_t>(raw % 65521) << 16) | 1;
    std::string ihdr = Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", out + Be32(adler)) +
           PngChunk("IEND", "");
}

// A JPEG with an Exif block whose only entry is the orientation tag (1..8).
std::string WithOrientation(const std::string& jpeg, int tag) {
    const std::string tiff = std::string("II*\0\x08\0\0\0", 8) +                 // little-endian, first entries at 8
                             std::string("\x01\0\x12\x01\x03\0\x01\0\0\0", 10) + // 1 entry: 0x0112, SHORT, 1 value
                             static_cast<char>(tag) + std::string(7, '\0');      // the value, padding, no next list
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = body.size() + 2;
    return jpeg.substr(0, 2) + "\xFF\xE1" + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body +
           jpeg.substr(2);
}

// Counts the rows a decode hands over.
class TRowCounter : public IRowSink {
public:
    bool Begin(int32_t, int32_t h) override {
        height = h;
        return true;
    }
    void Row(const uint8_t*) override { ++rows; }
    int32_t height = 0, rows = 0;
};

long PeakRssKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// How a JPEG is laid out: the variations cameras, scanners and editors write.
struct TJpegLayout {
    const char* name;
    int width, height;
    int components;       // 1 grey, 3 colour, 4 CMYK
    int hSample, vSample; // of the first component; the others 1 x 1
    bool rgb;             // colour stored as RGB, without the YCbCr transform
    bool progressive;
    int restartRows;
};

// Encodes a photo-like picture with the JPEG library itself.
std::string EncodedJpeg(const TJpegLayout& l) {
    const QImage img = PhotoLike(l.width, l.height, 11);
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(l.width);
    info.image_height = static_cast<JDIMENSION>(l.height);
    info.input_components = l.components;
    info.in_color_space = l.components == 1 ? JCS_GRAYSCALE : l.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    if (l.rgb) jpeg_set_colorspace(&info, JCS_RGB);
    if (l.components == 4) info.write_Adobe_marker = TRUE;
    info.comp_info[0].h_samp_factor = l.hSample;
    info.comp_info[0].v_samp_factor = l.vSample;
    for (int c = 1; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (l.progressive) jpeg_simple_progression(&info);
    info.restart_in_rows = l.restartRows;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(l.width * l.components));
    while (info.next_scanline < info.image_height) {
        const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(static_cast<int>(info.next_scanline)));
        for (int x = 0; x < l.width; ++x) {
            JSAMPLE* p = &row[static_cast<std::size_t>(x * l.components)];
            if (l.components == 1) p[0] = static_cast<JSAMPLE>(qGray(px[x]));
            else if (l.components == 3) p[0] = qRed(px[x]), p[1] = qGreen(px[x]), p[2] = qBlue(px[x]);
            else p[0] = qRed(px[x]), p[1] = qGreen(px[x]), p[2] = qBlue(px[x]), p[3] = 200;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return jpeg;
}

// The plugin's own decoding of a file, as B, G, R rows.
TBitmap24 PluginPixels(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QImage img = reader.read().convertToFormat(QImage::Format_RGB32);
    TBitmap24 bmp;
    bmp.width = img.width();
    bmp.height = img.height();
    bmp.bytes.resize(bmp.Stride() * static_cast<std::size_t>(bmp.height));
    for (int y = 0; y < img.height(); ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uint8_t* out = bmp.Row(y);
        for (int x = 0; x < img.width(); ++x, out += 3)
            out[0] = qBlue(px[x]), out[1] = qGreen(px[x]), out[2] = qRed(px[x]);
    }
    return bmp;
}
} // namespace

TEST(ImageDecoder, ImageExtensions) {
    // File names: only the extension counts, so a file named "png" is no picture.
    const struct {
        const char* name;
        bool image;
    } files[] = {{"a.jpeg", true},   {".jpeg", true},         {"x/y/Photo.JPG", true}, {"a.JPE", true},
                 {"a.bmp", true},    {"a.gif", true},         {"a.tif", true},         {"a.TIFF", true},
                 {"a.png", true},    {"a.jfif", false},       {"a.webp", false},       {"a", false},
                 {"", false},        {"a.", false},           {"png", false},          {"x/y/JPEG", false},
                 {"png.txt", false}, {"dir.png/file", false}, {"dir.png/png", false}};
    for (const auto& c : files) EXPECT_EQ(IsImageFile(c.name), c.image) << c.name;
    // Extensions, with or without the dot, in any case.
    const struct {
        const char* ext;
        bool image;
    } extensions[] = {{".jpeg", true}, {"jpeg", true},  {"JPE", true}, {"Tiff", true},
                      {"JFIF", false}, {"WEBP", false}, {"", false},   {".", false}};
    for (const auto& c : extensions) EXPECT_EQ(IsImageExtension(c.ext), c.image) << c.ext;
}

TEST(ImageDecoder, LosslessFormatsGiveTheExactPixels) {
    ASSERT_TRUE(DecodersAvailable());
    TTempTree tree;
    QImage img(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgb(10 * x + 1, 50 * y + 2, 3 * x * y + 3));
    // The name says nothing: a PNG named .txt is a picture, the contents decide.
    for (auto [format, name] : {std::pair{"png", "a.png"}, {"bmp", "a.bmp"}, {"tiff", "a.tif"}, {"png", "a.txt"}}) {
        SCOPED_TRACE(name);
        const std::optional<TBitmap24> bmp = LoadBitmap(tree.Write(name, Encoded(img, format)));
        ASSERT_TRUE(bmp.has_value());
        ASSERT_EQ(bmp->width, 5);
        ASSERT_EQ(bmp->height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint8_t* p = bmp->Pixel(x, y);
                EXPECT_EQ(p[0], 3 * x * y + 3); // blue first
                EXPECT_EQ(p[1], 50 * y + 2);
                EXPECT_EQ(p[2], 10 * x + 1);
            }
    }
    // Transparent parts are laid over white: c x a + 255 x (255 - a), div 255 rounded;
    // grey pictures give equal channels; GIF decodes.
    QImage alpha(3, 1, QImage::Format_ARGB32);
    alpha.setPixel(0, 0, qRgba(200, 100, 50, 0));
    alpha.setPixel(1, 0, qRgba(1, 2, 3, 128));
    alpha.setPixel(2, 0, qRgba(7, 8, 9, 255));
    auto a = LoadBitmap(tree.Write("alpha.png", Encoded(alpha, "png")));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->bytes, (std::vector<uint8_t>{255, 255, 255, 129, 128, 128, 9, 8, 7}));
    QImage grey(3, 1, QImage::Format_Grayscale8);
    grey.fill(77);
    auto g = LoadBitmap(tree.Write("grey.png", Encoded(grey, "png")));
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->bytes, std::vector<uint8_t>(9, 77));
    QImage two(4, 4, QImage::Format_RGB32);
    two.fill(qRgb(255, 0, 0));
    auto gif = LoadBitmap(tree.Write("red.gif", Encoded(two.convertToFormat(QImage::Format_Indexed8), "gif")));
    if (QImageWriter::supportedImageFormats().contains("gif")) {
        ASSERT_TRUE(gif.has_value());
        EXPECT_EQ(gif->Pixel(3, 3)[2], 255);
    }
}

TEST(ImageDecoder, TransparentPartsLookTheSameWhateverTheyHide) {
    // The same visible picture, once with black and once with white kept under
    // its transparent half, and a soft edge between.
    auto picture = [](QRgb hidden) {
        QImage img = PhotoLike(160, 120, 8).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 80; x < img.width(); ++x) {
                const int alpha = x < 90 ? 255 - 25 * (x - 80) : 0;
                const QRgb c = alpha == 0 ? hidden : img.pixel(x, y);
                img.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), std::max(alpha, 0)));
            }
        return img;
    };
    TTempTree tree;
    for (const char* format : {"png", "tiff"}) {
        SCOPED_TRACE(format);
        const std::string ext = std::string(".") + format;
        const std::string black = tree.Write(std::string("black") + ext, Encoded(picture(qRgb(0, 0, 0)), format));
        const std::string white = tree.Write(std::string("white") + ext, Encoded(picture(qRgb(255, 255, 255)), format));
        const auto b = LoadBitmap(black), w = LoadBitmap(white);
        ASSERT_TRUE(b && w);
        EXPECT_EQ(b->bytes, w->bytes);
        EXPECT_EQ(b->Pixel(159, 119)[0], 255);
        const auto fb = imagecompare::ComputeFingerprint(black), fw = imagecompare::ComputeFingerprint(white);
        ASSERT_TRUE(fb && fw);
        EXPECT_EQ(imagecompare::PixelSimilarity(*fb, *fw, true), 100);
    }
}

TEST(ImageDecoder, JpegOrientationTagsAreApplied) {
    // Each of the eight orientations: the stored pixels are the upright picture
    // turned the other way, so that applying the tag gives the upright picture.
    const QImage upright = PhotoLike(120, 80, 9);
    const int w = upright.width(), h = upright.height();
    TTempTree tree;
    const auto reference = imagecompare::ComputeFingerprint(tree.Write("upright.jpg", Encoded(upright, "jpeg", 95)));
    ASSERT_TRUE(reference.has_value());
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const bool turned = tag >= 5;
        QImage stored(turned ? h : w, turned ? w : h, QImage::Format_RGB32);
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x) {
                // Where stored pixel (x, y) is seen in the upright picture.
                const QPoint seen[9] = {
                    {},     {x, y},         {w - 1 - x, y},         {w - 1 - x, h - 1 - y}, {x, h - 1 - y},
                    {y, x}, {w - 1 - y, x}, {w - 1 - y, h - 1 - x}, {y, h - 1 - x}};
                stored.setPixel(x, y, upright.pixel(seen[tag]));
            }
        const std::string path =
            tree.Write("tag" + std::to_string(tag) + ".jpg", WithOrientation(Encoded(stored, "jpeg", 95), tag));
        const auto bmp = LoadBitmap(path);
        ASSERT_TRUE(bmp.has_value());
        EXPECT_EQ(bmp->width, w);
        EXPECT_EQ(bmp->height, h);
        const auto print = imagecompare::ComputeFingerprint(path);
        ASSERT_TRUE(print.has_value());
        EXPECT_GE(imagecompare::PixelSimilarity(*reference, *print, true), 95);
    }
}

TEST(ImageDecoder, LargePhotoLoadsWithinTheLimit) {
    // 36 megapixels need 144 MB decoded: above the decoder's default limit, below ours.
    TTempTree tree;
    QImage img(6000, 6000, QImage::Format_RGB32);
    img.fill(qRgb(30, 60, 90));
    const std::optional<TBitmap24> bmp = LoadBitmap(tree.Write("big.jpg", Encoded(img, "jpeg", 50)));
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->width, 6000);
    EXPECT_EQ(bmp->height, 6000);
}

TEST(ImageDecoder, HostileFilesGiveNoneQuickly) {
    TTempTree tree;
    const std::string jpeg = Encoded(PhotoLike(320, 240, 5), "jpeg", 85);
    QImage ppm(4, 4, QImage::Format_RGB32);
    ppm.fill(Qt::white);
    struct TCase {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.jpg", ""},
        {"header-only.jpg", jpeg.substr(0, 150)},
        {"bomb.png", PngDeclaring(60000, 60000)},
        {"bomb.jpg", JpegDeclaring(60000, 60000)},
        {"zero-size.png", PngDeclaring(0, 0)},
        {"text.png", "This is no picture at all.\n"},
        {"signature-only.png", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"garbage.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(5000, '\xAB')},
        // Formats outside the image extensions are not decoded, whatever the name.
        {"portable.jpg", Encoded(ppm, "ppm")},
    };
    for (const TCase& c : cases) tree.Write(c.name, c.bytes);
    ::mkfifo(tree.Path("pipe.jpg").c_str(), 0600);
    tree.Folder("folder.png");
    std::filesystem::create_symlink(tree.Write("real.png", Encoded(ppm, "png")), tree.Path("link.png"));

    const long before = PeakRssKb();
    auto loads = std::async(std::launch::async, [&] {
        std::vector<std::string> loaded;
        for (const TCase& c : cases)
            if (LoadBitmap(tree.Path(c.name))) loaded.push_back(c.name);
        for (const char* name : {"pipe.jpg", "folder.png", "link.png", "missing.png"})
            if (LoadBitmap(tree.Path(name))) loaded.push_back(name);
        return loaded;
    });
    if (loads.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "loading hostile files hangs";
        std::_Exit(1);
    }
    EXPECT_EQ(loads.get(), std::vector<std::string>{});
    EXPECT_LT(PeakRssKb() - before, 200 * 1024) << "KB more at peak";
    // The real picture behind the link loads by its own name.
    EXPECT_TRUE(LoadBitmap(tree.Path("real.png")).has_value());
}

TEST(ImageDecoder, JpegRowsAreThePluginsPixels) {
    // Photos are decoded a row at a time, not by the plugin: every layout must
    // give the plugin's pixels exactly, cut-off files and odd sizes included.
    // CMYK and turned pictures are left to the plugin and must still load.
    const TJpegLayout layouts[] = {
        {"420.jpg", 61, 47, 3, 2, 2, false, false, 0},  {"422.jpg", 64, 48, 3, 2, 1, false, false, 0},
        {"444.jpg", 33, 17, 3, 1, 1, false, false, 0},  {"440.jpg", 40, 30, 3, 1, 2, false, false, 0},
        {"411.jpg", 70, 9, 3, 4, 1, false, false, 0},   {"grey.jpg", 45, 31, 1, 1, 1, false, true, 0},
        {"prog.jpg", 80, 60, 3, 2, 2, false, true, 2},  {"restart.jpg", 50, 70, 3, 2, 2, false, false, 1},
        {"rgb.jpg", 23, 19, 3, 1, 1, true, false, 0},   {"tiny.jpg", 1, 1, 3, 2, 2, false, false, 0},
        {"cmyk.jpg", 30, 20, 4, 1, 1, false, false, 0},
    };
    TTempTree tree;
    for (const TJpegLayout& l : layouts) {
        const std::string jpeg = EncodedJpeg(l);
        const std::pair<std::string, std::string> files[] = {
            {l.name, jpeg}, {std::string("cut-") + l.name, jpeg.substr(0, jpeg.size() * 2 / 3)}};
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name);
            const std::string path = tree.Write(name, bytes);
            const TBitmap24 expected = PluginPixels(path);
            const std::optional<TBitmap24> bmp = LoadBitmap(path);
            // A cut inside the header is no picture for either.
            ASSERT_EQ(bmp.has_value(), expected.width > 0);
            if (!bmp) continue;
            EXPECT_EQ(bmp->width, expected.width);
            EXPECT_EQ(bmp->height, expected.height);
            EXPECT_TRUE(bmp->bytes == expected.bytes);
        }
        // The row-wise path takes every layout but CMYK.
        const platform::TFileHandle handle = filecompare::OpenRegularFile(tree.Path(l.name));
        TJpegRows rows(handle.Get());
        EXPECT_EQ(rows.ReadHeader(), l.components != 4);
    }
    // Turned by its tag: the plugin turns it, the pixels are the same.
    const std::string path = tree.Write("turned.jpg", WithOrientation(EncodedJpeg(layouts[0]), 6));
    const std::optional<TBitmap24> bmp = LoadBitmap(path);
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->width, 47);
    EXPECT_TRUE(bmp->bytes == PluginPixels(path).bytes);
}

TEST(ImageDecoder, TruncatedJpegIsTheDecodersCall) {
    // Cut inside the scan data the decoder still gives a picture (its lower part grey).
    TTempTree tree;
    const std::string jpeg = Encoded(PhotoLike(320, 240, 6), "jpeg", 90);
    const std::optional<TBitmap24> bmp = LoadBitmap(tree.Write("half.jpg", jpeg.substr(0, jpeg.size() / 2)));
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->width, 320);
    EXPECT_EQ(bmp->height, 240);
}

TEST(ImageDecoder, DecodesShareTheMemoryBudget) {
    // 16 MB decoded each: within a 40 MB budget at most two at a time, and a
    // picture above the whole budget is decoded alone.
    TTempTree tree;
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) files.push_back(tree.Write("p" + std::to_string(i) + ".png", BlackPngBomb(2000, 2000)));
    files.push_back(tree.Write("large.png", BlackPngBomb(3500, 3500)));
    const int64_t old = MemoryBudget();
    SetMemoryBudget(int64_t(40) << 20);
    ResetMemoryBudgetPeak();
    std::vector<std::future<int32_t>> decodes;
    for (const std::string& file : files)
        decodes.push_back(std::async(std::launch::async, [file] {
            TRowCounter rows;
            return DecodeRows(file, rows) && rows.rows == rows.height ? rows.rows : -1;
        }));
    std::vector<int32_t> rows;
    for (auto& d : decodes) rows.push_back(d.get());
    SetMemoryBudget(old);
    EXPECT_EQ(rows, (std::vector<int32_t>{2000, 2000, 2000, 2000, 2000, 2000, 3500}));
    EXPECT_EQ(MemoryBudgetPeak(), int64_t(3500) * 3500 * 4); // the large one, alone
}

TEST(ImageDecoder, DecompressionBombsStayWithinTheBudget) {
    // Four small files declaring 144 MB pictures, decoded on four threads in a
    // child process whose peak memory is measured. Without the budget the
    // four would be in memory at once.
    TTempTree tree;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(tree.Write("bomb" + std::to_string(i) + ".png", BlackPngBomb(6000, 6000)));
    ASSERT_LT(std::filesystem::file_size(files[0]), 1u << 20);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetMemoryBudget(int64_t(160) << 20);
        const long before = PeakRssKb();
        std::vector<std::thread> threads;
        std::atomic<int> decoded{0};
        for (const std::string& file : files)
            threads.emplace_back([&decoded, file] {
                TRowCounter rows;
                if (DecodeRows(file, rows) && rows.rows == 6000) ++decoded;
            });
        for (std::thread& t : threads) t.join();
        const long result[2] = {decoded.load(), PeakRssKb() - before};
        const bool sent = ::write(channel[1], result, sizeof result) == sizeof result;
        std::_Exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    long result[2] = {0, 0};
    const bool received = ::read(channel[0], result, sizeof result) == sizeof result;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(received);
    EXPECT_EQ(result[0], 4) << "pictures decoded";
#if defined(__SANITIZE_ADDRESS__)
    // The address checker holds freed memory back to catch late uses, so the
    // peak says nothing about the budget in such a build.
    GTEST_SKIP() << "peak memory is measured in builds without the address checker";
#endif
    EXPECT_LT(result[1], 300 * 1024) << "KB more at peak";
}
