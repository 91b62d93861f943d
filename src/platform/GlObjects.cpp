// Texture uploads shared by texture creation and UpdateSubresource.
#include "platform/GlObjects.h"

#include <algorithm>
#include <cstring>

#include "platform/GlTranslate.h"

// Moves one mip level of one face from caller memory into the bound texture. UploadLevel derives
// the level's size and row layout from the format, lets PackRows remove any row padding, then
// allocates or overwrites the level. PackRows returns the caller's own pointer when the rows are
// already tight and scratch memory otherwise, so its result is valid only while both live.
const uint8_t* PackRows(const SubresourceData& data, uint64_t rowBytes, uint32_t rows,
                        std::vector<uint8_t>* scratch) {
  const auto* source = static_cast<const uint8_t*>(data.sysMem);
  if (data.sysMemPitch == 0 || data.sysMemPitch == rowBytes) return source;
  scratch->resize(size_t(rowBytes * rows));
  for (uint32_t row = 0; row < rows; ++row)
    std::memcpy(scratch->data() + row * rowBytes, source + size_t(row) * data.sysMemPitch,
                size_t(rowBytes));
  return scratch->data();
}

void UploadLevel(const GlTexture& texture, uint32_t face, uint32_t mip, const SubresourceData* data,
                 bool allocate) {
  const Texture2DDesc& desc = texture.Desc();
  const GlFormat gl = GlFormatOf(desc.format);
  // Sizes halve per level but stop at 1: 256 x 64 at mip 7 is 2 x 1.
  const uint32_t w = std::max(1u, desc.width >> mip), h = std::max(1u, desc.height >> mip);
  const uint64_t rowBytes = FormatRowBytes(desc.format, w);
  const uint32_t rows = FormatRowCount(desc.format, h);
  const GLenum target =
      texture.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
  std::vector<uint8_t> scratch;
  const uint8_t* pixels =
      data && data->sysMem ? PackRows(*data, rowBytes, rows, &scratch) : nullptr;
#ifdef COGMIRE_GLES
  if (pixels && desc.format == Format::B8G8R8A8_UNorm) {
    // The red and blue swap below works in place, so tight source rows are copied first; the
    // caller's memory must not change.
    if (pixels != scratch.data()) scratch.assign(pixels, pixels + rowBytes * rows);
    for (size_t i = 0; i + 3 < scratch.size(); i += 4) std::swap(scratch[i], scratch[i + 2]);
    pixels = scratch.data();
  }
#endif
  if (gl.compressed) {
    if (!pixels) {
      // Without source data a compressed level is filled with zero bytes, even when it already
      // exists.
      scratch.assign(size_t(rowBytes * rows), 0);
      pixels = scratch.data();
    }
    const GLsizei bytes = GLsizei(rowBytes * rows);
    if (allocate)
      glCompressedTexImage2D(target, GLint(mip), gl.internal, GLsizei(w), GLsizei(h), 0, bytes,
                             pixels);
    else
      glCompressedTexSubImage2D(target, GLint(mip), 0, 0, GLsizei(w), GLsizei(h), gl.internal,
                                bytes, pixels);
  } else if (allocate) {
    // Null pixels reserve storage with undefined contents.
    glTexImage2D(target, GLint(mip), GLint(gl.internal), GLsizei(w), GLsizei(h), 0, gl.format,
                 gl.type, pixels);
  } else if (pixels) {
    glTexSubImage2D(target, GLint(mip), 0, 0, GLsizei(w), GLsizei(h), gl.format, gl.type, pixels);
  }
}
