/* Loudness of a stretch of SDL's disk-audio output (interleaved 32-bit float
   samples): "audio_level <file> <from byte> <to byte>" prints the RMS and the
   peak of the samples in that range. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s <raw float file> <from byte> <to byte>\n", argv[0]);
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (!file) {
    perror(argv[1]);
    return 1;
  }
  const long from = atol(argv[2]) / 8 * 8, to = atol(argv[3]) / 8 * 8;
  if (to <= from || fseek(file, from, SEEK_SET) != 0) {
    fprintf(stderr, "empty or unreadable range %ld..%ld\n", from, to);
    return 1;
  }
  double sum = 0, peak = 0;
  long count = 0;
  float sample;
  while (from + count * (long)sizeof sample < to && fread(&sample, sizeof sample, 1, file) == 1) {
    sum += (double)sample * sample;
    if (fabs(sample) > peak) peak = fabs(sample);
    ++count;
  }
  fclose(file);
  if (count == 0) {
    fprintf(stderr, "no samples in %ld..%ld\n", from, to);
    return 1;
  }
  printf("%.6f %.6f\n", sqrt(sum / (double)count), peak);
  return 0;
}
