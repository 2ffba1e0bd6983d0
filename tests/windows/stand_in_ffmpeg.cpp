// Test program: a stand-in ffmpeg.exe for outro-render.exe --video under Wine. Reads its standard
// input to the end and writes into its last argument ("file:NAME") an MP4's first box followed by
// the number of bytes it read, as decimal text, so that a test sees the whole stream arrived.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  std::string output = argv[argc - 1];
  if (output.rfind("file:", 0) == 0) output = output.substr(5);
  _setmode(_fileno(stdin), _O_BINARY);  // the frames' bytes as they are: text mode ends at a 0x1A
  unsigned long long bytes = 0;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) bytes += got;
  std::FILE* file = std::fopen(output.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", output.c_str());
    return 1;
  }
  std::fprintf(file, "%c%c%c%cftypisom %llu\n", 0, 0, 0, 16, bytes);
  return std::fclose(file) == 0 ? 0 : 1;
}
