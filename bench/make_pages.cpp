// make-pages FOLDER: writes the pages that the whole-process benchmarks
// time, the same bytes on every run.
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/page_maker.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::printf("%-40s %8.1f MB\n", path.c_str(), text.size() / 1e6);
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-pages FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  using quillet::ColourMode;
  const bool written =
      Write(folder + "/direct-1080p.html", quillet::bench::CapturePage(ColourMode::Direct, false, 1920, 1080)) &&
      // Each run of 8 bytes of text gives 257 bytes, 3084 bytes of pixels.
      Write(folder + "/grey2-bomb.html", quillet::bench::RunBombPage(375000));
  return written ? 0 : 1;
}
