// Font rasterising with stb_truetype: the menu font's page and description,
// and large titles painted into images.
#include "Font.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace {

// Turns TrueType outlines into pixels in two ways: WriteBitmapFont packs the printable ASCII
// glyphs into one outlined page with a matching description, and DrawText blends a string straight
// into an image. TextWidth adds up the same advances as DrawText, so it can be used to place text
// beforehand. All three start with LoadFont, which fails on a missing, empty or unreadable font.
// The stbtt_fontinfo it fills points into the byte vector, so the vector must stay alive and
// unchanged while the font is in use.
bool LoadFont(const std::string& path, std::vector<unsigned char>* data, stbtt_fontinfo* font) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !data->empty() &&
         stbtt_InitFont(font, data->data(), stbtt_GetFontOffsetForIndex(data->data(), 0));
}

}  // namespace

// dir is joined to the file names as it stands, so it must end with a separator. Returns false
// when the font does not load, the glyphs do not fit on the page or a file cannot be written; the
// page is written first and remains if the description then fails.
bool WriteBitmapFont(const std::string& dir, const std::string& fontPath, int pixelHeight) {
  std::vector<unsigned char> data;
  stbtt_fontinfo font;
  if (!LoadFont(fontPath, &data, &font)) return false;
  float scale = stbtt_ScaleForPixelHeight(&font, float(pixelHeight));
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  int base = int(std::lround(ascent * scale));
  // stb_truetype gives descent as a negative number, so subtracting it adds the depth below the
  // baseline.
  int lineHeight = int(std::lround((ascent - descent + gap) * scale));

  // Glyphs carry a dark outline so tinted text reads on any ground; the
  // outline is part of the glyph box, so the font's offsets include it.
  const int pageW = 512, pageH = 512, pad = 2, outline = 2;
  std::vector<unsigned char> page(size_t(pageW) * pageH, 0);
  struct CharLine {
    int id, x, y, w, h, xoff, yoff, adv;
  };
  std::vector<CharLine> chars;
  int penX = pad, penY = pad, rowH = 0;
  for (int c = 32; c <= 126; ++c) {
    int x0, y0, x1, y1, advance, bearing;
    stbtt_GetCodepointBitmapBox(&font, c, scale, scale, &x0, &y0, &x1, &y1);
    stbtt_GetCodepointHMetrics(&font, c, &advance, &bearing);
    int w = x1 - x0, h = y1 - y0;
    // A glyph without pixels, such as the space, gets an empty box but still receives a char line,
    // because its advance is needed.
    const int boxW = w > 0 ? w + 2 * outline : 0, boxH = h > 0 ? h + 2 * outline : 0;
    // Starts a new row below the tallest box of the current one. With penX 490 and a box 24 wide,
    // 490 + 24 + 2 = 516 exceeds 512, so the glyph moves to x 2.
    if (penX + boxW + pad > pageW) {
      penX = pad;
      penY += rowH + pad;
      rowH = 0;
    }
    if (penY + boxH + pad > pageH) return false;
    if (w > 0 && h > 0)
      stbtt_MakeCodepointBitmap(&font, &page[size_t(penY + outline) * pageW + penX + outline], w, h,
                                pageW, scale, scale, c);
    // y0 is measured from the baseline and is negative above it; adding base makes it a distance
    // from the top of the line. With base 30, y0 -22 and the outline of 2, yoff is 6.
    const int shift = boxW > 0 ? outline : 0;
    chars.push_back({c, penX, penY, boxW, boxH, x0 - shift, base + y0 - shift,
                     int(std::lround(advance * scale))});
    penX += boxW + pad;
    rowH = std::max(rowH, boxH);
  }

  // White glyph over a black disc-dilated copy of itself.
  Image img(pageW, pageH, {1, 1, 1, 0});
  for (int y = 0; y < pageH; ++y) {
    for (int x = 0; x < pageW; ++x) {
      float ring = 0;
      for (int dy = -outline; dy <= outline; ++dy)
        for (int dx = -outline; dx <= outline; ++dx) {
          const int sx = x + dx, sy = y + dy;
          // The + 1 rounds the disc: offsets such as (2, 1), with 4 + 1 = 5, count, and only the
          // four corners at 8 fall out.
          if (dx * dx + dy * dy > outline * outline + 1 || sx < 0 || sy < 0 || sx >= pageW ||
              sy >= pageH)
            continue;
          ring = std::max(ring, page[size_t(sy) * pageW + sx] / 255.0f);
        }
      const float glyph = page[size_t(y) * pageW + x] / 255.0f;
      // Composites the white glyph over the black ring, then divides by alpha because the colour
      // is stored unmultiplied. Glyph 0.5 on a full ring gives alpha 1 and grey 0.5; ring alone
      // gives opaque black. Empty pixels stay white, which also avoids dividing by zero.
      const float alpha = glyph + ring * (1 - glyph);
      const float grey = alpha > 0 ? glyph / alpha : 1;
      img.At(x, y) = {grey, grey, grey, alpha};
    }
  }
  if (!img.WritePng(dir + "consolas_0.png")) return false;

  FILE* f = std::fopen((dir + "consolas.fnt").c_str(), "wb");
  if (!f) return false;
  std::fprintf(f,
               "info face=\"DejaVu Sans Mono\" size=%d bold=0 italic=0 charset=\"\" unicode=1 "
               "stretchH=100 smooth=1 "
               "aa=1 padding=0,0,0,0 spacing=%d,%d\n",
               pixelHeight, pad, pad);
  std::fprintf(f, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n", lineHeight,
               base, pageW, pageH);
  std::fprintf(f, "page id=0 file=\"consolas_0.png\"\n");
  std::fprintf(f, "chars count=%zu\n", chars.size());
  for (const CharLine& c : chars)
    std::fprintf(f,
                 "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 "
                 "chnl=15\n",
                 c.id, c.x, c.y, c.w, c.h, c.xoff, c.yoff, c.adv);
  return std::fclose(f) == 0;
}

// x is where the pen starts and y is the baseline, not the top of the text. Each byte is taken as
// one character, so the text should be ASCII.
bool DrawText(Image& img, const std::string& fontPath, const std::string& text, float x, float y,
              float pixelHeight, Color colour) {
  std::vector<unsigned char> data;
  stbtt_fontinfo font;
  if (!LoadFont(fontPath, &data, &font)) return false;
  float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
  float pen = x;
  for (char ch : text) {
    int advance, bearing, x0, y0, x1, y1;
    stbtt_GetCodepointHMetrics(&font, ch, &advance, &bearing);
    stbtt_GetCodepointBitmapBox(&font, ch, scale, scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    // At least one byte is allocated, so a glyph without pixels is handled like the others; its
    // loops below do not run.
    std::vector<unsigned char> glyph(size_t(std::max(w, 1)) * std::max(h, 1), 0);
    if (w > 0 && h > 0) stbtt_MakeCodepointBitmap(&font, glyph.data(), w, h, w, scale, scale, ch);
    // Rounding is for placement only. pen keeps its fraction, so rounding errors do not add up
    // along the string.
    int ox = int(std::lround(pen)) + x0, oy = int(std::lround(y)) + y0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        img.Blend(ox + i, oy + j, colour, glyph[size_t(j) * w + i] / 255.0f);
    pen += advance * scale;
  }
  return true;
}

// Returns 0 when the font cannot be loaded, the same as for an empty string.
float TextWidth(const std::string& fontPath, const std::string& text, float pixelHeight) {
  std::vector<unsigned char> data;
  stbtt_fontinfo font;
  if (!LoadFont(fontPath, &data, &font)) return 0;
  float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight), width = 0;
  for (char ch : text) {
    int advance, bearing;
    stbtt_GetCodepointHMetrics(&font, ch, &advance, &bearing);
    width += advance * scale;
  }
  return width;
}
