// Writes the JPEG samples the image tests read, each beside the PNG of the
// pixels it was compressed from: a progressive colour picture, a greyscale
// one, and a 33 x 33 one whose size is no multiple of the 16 x 16 block.
// Usage: make_sample_jpegs <folder>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
  const char* name;
  int size;
  bool grey;
  bool progressive;
};

const Sample kSamples[] = {
    {"jpg-progressive", 32, false, true},
    {"jpg-gray", 32, true, false},
    {"jpg-size-33x33", 33, false, false},
};

// Soft colour fields with one diagonal ramp: detail in every block, but no
// hard edges, so the lossy round trip stays close to the source.
std::vector<uint8_t> Picture(int size, bool grey) {
  const int channels = grey ? 1 : 3;
  std::vector<uint8_t> pixels(size_t(size) * size * channels);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double u = x / double(size - 1), v = y / double(size - 1);
      const double wave = 0.5 + 0.5 * std::sin(u * 3.1 + v * 2.3);
      const double rgb[3] = {40 + 170 * u, 60 + 150 * wave, 200 - 150 * v};
      uint8_t* pixel = &pixels[(size_t(y) * size + x) * channels];
      if (grey) {
        pixel[0] = uint8_t(std::lround(30 + 190 * (0.6 * u + 0.4 * wave)));
      } else {
        for (int c = 0; c < 3; ++c) pixel[c] = uint8_t(std::lround(rgb[c]));
      }
    }
  }
  return pixels;
}

bool WriteFile(const std::string& path, const unsigned char* data, unsigned long size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

bool WriteJpeg(const std::string& path, const Sample& sample, const std::vector<uint8_t>& pixels) {
  tjhandle compressor = tjInitCompress();
  if (!compressor) return false;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  const int flags = TJFLAG_ACCURATEDCT | (sample.progressive ? TJFLAG_PROGRESSIVE : 0);
  const bool compressed = tjCompress2(compressor, pixels.data(), sample.size, 0, sample.size,
                                      sample.grey ? TJPF_GRAY : TJPF_RGB, &jpeg, &jpegSize,
                                      sample.grey ? TJSAMP_GRAY : TJSAMP_420, 98, flags) == 0;
  const bool written = compressed && WriteFile(path, jpeg, jpegSize);
  if (!compressed) std::fprintf(stderr, "%s: %s\n", path.c_str(), tjGetErrorStr2(compressor));
  tjFree(jpeg);
  tjDestroy(compressor);
  return written;
}

bool WritePng(const std::string& path, const Sample& sample, const std::vector<uint8_t>& pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(sample.size);
  image.height = png_uint_32(sample.size);
  image.format = sample.grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  for (const Sample& sample : kSamples) {
    const std::vector<uint8_t> pixels = Picture(sample.size, sample.grey);
    const std::string base = folder + "/" + sample.name;
    if (!WriteJpeg(base + ".jpg", sample, pixels) || !WritePng(base + ".png", sample, pixels)) {
      std::fprintf(stderr, "cannot write %s.jpg and .png\n", base.c_str());
      return 1;
    }
  }
  return 0;
}
