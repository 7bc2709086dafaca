#include "engine/JpegRows.h"

#include <QtGlobal>

#include <cerrno>
#include <csetjmp>
#include <cstdio> // before jpeglib.h, which uses FILE
#include <unistd.h>

#include <jpeglib.h>

namespace imagedecoder {

namespace {
constexpr std::size_t BufferSize = 64 * 1024;
}

// Plain data only: the library's errors leave its calls by a long jump.
struct TJpegRows::TState {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    jpeg_source_mgr source{};
    std::jmp_buf failed{};
    int fd = -1;
    off_t offset = 0;
    bool grey = false;
    JOCTET buffer[BufferSize];
};

namespace {

TJpegRows::TState* StateOf(j_common_ptr info);

extern "C" void ErrorExit(j_common_ptr info) { std::longjmp(StateOf(info)->failed, 1); }

extern "C" void OutputMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    qWarning("%s", text);
}

extern "C" void InitSource(j_decompress_ptr) {}
extern "C" void TermSource(j_decompress_ptr) {}

// At the end of the file the decoder is given an end mark, as for any cut-off
// file: what was read stays a picture, the rest comes out grey.
extern "C" boolean FillInput(j_decompress_ptr info) {
    TJpegRows::TState& s = *StateOf(reinterpret_cast<j_common_ptr>(info));
    ssize_t n;
    do n = ::pread(s.fd, s.buffer, BufferSize, s.offset);
    while (n < 0 && errno == EINTR);
    s.source.next_input_byte = s.buffer;
    if (n <= 0) {
        s.buffer[0] = 0xFF;
        s.buffer[1] = JPEG_EOI;
        s.source.bytes_in_buffer = 2;
    } else {
        s.offset += n;
        s.source.bytes_in_buffer = static_cast<std::size_t>(n);
    }
    return TRUE;
}

extern "C" void SkipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    if (count <= 0) return;
    while (static_cast<std::size_t>(count) > source.bytes_in_buffer) {
        count -= static_cast<long>(source.bytes_in_buffer);
        FillInput(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<std::size_t>(count);
}

TJpegRows::TState* StateOf(j_common_ptr info) { return static_cast<TJpegRows::TState*>(info->client_data); }

} // namespace

TJpegRows::TJpegRows(int fd) : s_(std::make_unique<TState>()) {
    TState& s = *s_;
    s.fd = fd;
    s.info.err = jpeg_std_error(&s.err);
    s.err.error_exit = ErrorExit;
    s.err.output_message = OutputMessage;
    s.info.client_data = &s;
    jpeg_create_decompress(&s.info);
    s.source.init_source = InitSource;
    s.source.fill_input_buffer = FillInput;
    s.source.skip_input_data = SkipInput;
    s.source.resync_to_restart = jpeg_resync_to_restart;
    s.source.term_source = TermSource;
    s.info.src = &s.source;
}

TJpegRows::~TJpegRows() { jpeg_destroy_decompress(&s_->info); }

bool TJpegRows::ReadHeader() {
    TState& s = *s_;
    if (setjmp(s.failed)) return false;
    jpeg_read_header(&s.info, TRUE);
    // The library turns RGB and grey alike into B, G, R rows: the bytes the
    // plugin gives, in the order the rows are handed on.
    if (s.info.out_color_space == JCS_RGB && s.info.num_components == 3) s.grey = false;
    else if (s.info.out_color_space == JCS_GRAYSCALE && s.info.num_components == 1) s.grey = true;
    else return false;
    s.info.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&s.info);
    return true;
}

int32_t TJpegRows::Width() const { return static_cast<int32_t>(s_->info.output_width); }
int32_t TJpegRows::Height() const { return static_cast<int32_t>(s_->info.output_height); }
bool TJpegRows::Grey() const { return s_->grey; }

int64_t TJpegRows::WorkingBytes() const {
    const jpeg_decompress_struct& info = s_->info;
    // Rows being upsampled and converted: a few stripes of 16 rows.
    int64_t bytes = int64_t(info.output_width) * 3 * 48;
    if (jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info))) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& comp = info.comp_info[c];
            bytes += int64_t(comp.width_in_blocks + comp.h_samp_factor) *
                     int64_t(comp.height_in_blocks + comp.v_samp_factor) * int64_t(sizeof(JBLOCK));
        }
    }
    return bytes;
}

bool TJpegRows::Decode(IRowSink& sink) {
    TState& s = *s_;
    if (setjmp(s.failed)) return false;
    if (!sink.Begin(Width(), Height())) return false;
    // The row starts off the 16-byte grid: into an aligned row the library's
    // colour conversion writes past the caches, and the sink reads it back
    // from memory.
    JSAMPARRAY rows = (*s.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.info), JPOOL_IMAGE,
                                                  s.info.output_width * 3 + 16, 1);
    JSAMPROW row[1] = {rows[0] + 1};
    jpeg_start_decompress(&s.info);
    while (s.info.output_scanline < s.info.output_height) {
        jpeg_read_scanlines(&s.info, row, 1);
        sink.Row(row[0]);
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

} // namespace imagedecoder
