/*
 * Bridges libjpeg and cairo. DecodeInto reads a JPEG held in memory, parsing only the header for
 * ReadJpegSize or the full RGB pixels for DecodeJpeg. EncodeInto compresses a cairo image surface
 * into a memory buffer for EncodeJpeg. Both install ErrorManager, so a fatal libjpeg error
 * longjmps back into the function that called setjmp. That function copies the formatted message
 * out, frees its row buffer and destroys the libjpeg object, and the public function then throws
 * report::Error. Decoded surfaces keep a copy of the JPEG bytes as cairo MIME data.
 */
#include "report/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "report/error.h"

namespace report {
namespace {

// libjpeg reports fatal errors through error_exit; we jump back to the
// caller's setjmp and turn the message into an exception there. The functions
// that call setjmp hold no C++ objects with destructors across the jump.
struct ErrorManager {
  // Must stay the first member: ErrorExit casts libjpeg's error pointer back to the whole
  // ErrorManager.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's fatal handler: formats the message into the manager, then jumps to the setjmp
// point instead of returning, since libjpeg does not expect error_exit to return.
void ErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

// Drops warnings and trace messages instead of printing them.
void Quiet(j_common_ptr, int) {}

// Checks for the JPEG start-of-image marker before the bytes reach libjpeg.
bool LooksLikeJpeg(std::string_view b) {
  return b.size() > 4 && static_cast<unsigned char>(b[0]) == 0xFF &&
         static_cast<unsigned char>(b[1]) == 0xD8;
}

// Decodes into `pixels` (cairo RGB24, stride 4*width). Returns false and fills
// `message` on failure.
bool DecodeInto(const unsigned char* data, size_t size, std::vector<uint32_t>* pixels, int* w,
                int* h, bool header_only, char* message) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = Quiet;
  // A heap buffer behind a volatile pointer, so the value seen after the jump is the last one
  // stored; a local vector's destructor would be skipped by longjmp.
  std::vector<unsigned char>* volatile row = nullptr;  // read after a longjmp
  // Returns nonzero only when ErrorExit jumps back here from one of the libjpeg calls below.
  if (setjmp(err.jump)) {
    std::strcpy(message, err.message);
    delete row;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  *w = static_cast<int>(cinfo.image_width);
  *h = static_cast<int>(cinfo.image_height);
  // Header only: the size is known and nothing more is decoded; pixels is never touched on this
  // path, so it may be null.
  if (header_only) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    std::strcpy(message, "imagens CMYK não são aceitas (use RGB)");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // libjpeg converts other colour spaces, grayscale included, to RGB, so each scanline holds 3
  // bytes per pixel.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  pixels->assign(static_cast<size_t>(*w) * *h, 0);
  row = new std::vector<unsigned char>(static_cast<size_t>(*w) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    unsigned char* rp = (*row).data();
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const int y = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &rp, 1);
    uint32_t* out = pixels->data() + static_cast<size_t>(y) * *w;
    // Packs R, G and B into cairo's native 32-bit pixel with the top byte set; RGB24 ignores that
    // byte.
    for (int x = 0; x < *w; ++x)
      out[x] = 0xFF000000u | (uint32_t{rp[3 * x]} << 16) | (uint32_t{rp[3 * x + 1]} << 8) |
               rp[3 * x + 2];
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  delete row;
  return true;
}

void FreeString(void* p) {
  delete static_cast<std::string*>(p);
}

}  // namespace

JpegSize ReadJpegSize(std::string_view jpeg) {
  if (!LooksLikeJpeg(jpeg)) throw Error("A imagem não é um arquivo JPEG.");
  char message[JMSG_LENGTH_MAX] = {};
  JpegSize size;
  if (!DecodeInto(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), nullptr,
                  &size.width, &size.height, true, message))
    throw Error(std::string("Imagem JPEG inválida: ") + message);
  if (size.width <= 0 || size.height <= 0) throw Error("Imagem JPEG sem tamanho.");
  return size;
}

CairoSurface DecodeJpeg(std::string_view jpeg) {
  if (!LooksLikeJpeg(jpeg)) throw Error("A imagem não é um arquivo JPEG.");
  char message[JMSG_LENGTH_MAX] = {};
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!DecodeInto(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), &pixels, &w, &h,
                  false, message))
    throw Error(std::string("Imagem JPEG inválida: ") + message);
  CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw Error("Sem memória para a imagem.");
  // Flush before writing the pixel data directly and mark the surface dirty afterwards, as cairo
  // requires for direct access.
  cairo_surface_flush(surface.get());
  unsigned char* dst = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  // The surface stride can exceed 4 * width, so rows are copied one at a time.
  for (int y = 0; y < h; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * stride, pixels.data() + static_cast<size_t>(y) * w,
                static_cast<size_t>(w) * 4);
  cairo_surface_mark_dirty(surface.get());
  // The surface owns this copy: cairo calls FreeString when it drops the MIME data, and if
  // attaching fails the copy is freed here instead.
  auto* copy = new std::string(jpeg);
  if (cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG,
                                  reinterpret_cast<const unsigned char*>(copy->data()),
                                  copy->size(), FreeString, copy) != CAIRO_STATUS_SUCCESS) {
    delete copy;
    throw Error("Não foi possível guardar a imagem JPEG.");
  }
  return surface;
}

namespace {

// Where jpeg_mem_dest puts the output buffer it allocates, and that buffer's length.
struct EncodeState {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool EncodeInto(const unsigned char* data, int w, int h, int stride, int quality, EncodeState* out,
                char* message) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = Quiet;
  unsigned char* volatile row = nullptr;  // read after a longjmp
  if (setjmp(err.jump)) {
    std::strcpy(message, err.message);
    std::free(row);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out->buffer, &out->size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Marks 96 pixels per inch, the density at which an Image's natural size is reckoned.
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = 96;
  cinfo.Y_density = 96;
  jpeg_start_compress(&cinfo, TRUE);
  row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * 3));
  while (cinfo.next_scanline < cinfo.image_height) {
    // Reads each source pixel as cairo's native uint32 and keeps its R, G and B bytes; the alpha
    // of ARGB32 is dropped.
    const auto* src = reinterpret_cast<const uint32_t*>(data + cinfo.next_scanline * stride);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<unsigned char>((src[x] >> 16) & 0xFF);
      row[3 * x + 1] = static_cast<unsigned char>((src[x] >> 8) & 0xFF);
      row[3 * x + 2] = static_cast<unsigned char>(src[x] & 0xFF);
    }
    unsigned char* rp = row;
    jpeg_write_scanlines(&cinfo, &rp, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::free(row);
  return true;
}

}  // namespace

std::string EncodeJpeg(cairo_surface_t* image, int quality) {
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE)
    throw Error("Só superfícies de imagem podem virar JPEG.");
  const cairo_format_t f = cairo_image_surface_get_format(image);
  if (f != CAIRO_FORMAT_RGB24 && f != CAIRO_FORMAT_ARGB32)
    throw Error("Formato de imagem não aceito para JPEG.");
  cairo_surface_flush(image);
  char message[JMSG_LENGTH_MAX] = {};
  EncodeState state;
  const bool ok =
      EncodeInto(cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
                 cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image),
                 quality, &state, message);
  std::string out;
  // The bytes are copied out only on success; the libjpeg buffer is freed on both paths before any
  // throw.
  if (ok) out.assign(reinterpret_cast<char*>(state.buffer), state.size);
  std::free(state.buffer);
  if (!ok) throw Error(std::string("Falha ao gravar JPEG: ") + message);
  return out;
}

}  // namespace report
