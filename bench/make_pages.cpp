// make-pages FOLDER: writes the pages that the whole-process benchmarks
// time, the same bytes on every run: the 1920x1080 picture in every colour
// mode, packed and unpacked, the Direct page with CR LF line ends, a
// 1366x768 picture in every mode, whose bitmap rows need padding, a
// run-length bomb, a Chroma420 row that never ends, the picture as a plain
// PPM for general image tools, and a photograph-like Direct page with its
// PPM for the PNG road.
// make-pages --small COUNT FOLDER: writes COUNT tiny pages (8x8, Direct),
// page-0.html onwards, where the cost of a page is all in its files.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/page_maker.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
// One of the commonest laptop screens: 3 x 1366 is no multiple of four.
constexpr std::uint32_t kLaptopWidth = 1366;
constexpr std::uint32_t kLaptopHeight = 768;

bool Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::printf("%-48s %8.1f MB\n", path.c_str(), text.size() / 1e6);
  return static_cast<bool>(file);
}

// direct-1080p.html, grey4-packed-1080p.html, direct-crlf-1080p.html,
// grey2-768p.html, ...
std::string PageName(quillet::ColourMode mode, bool packed, bool crlf, const char* size = "1080p") {
  static const char* const kModeNames[] = {"direct", "chroma420", "grey8", "grey4", "grey2"};
  return std::string(kModeNames[static_cast<int>(mode)]) + (packed ? "-packed" : "") + (crlf ? "-crlf" : "") + "-" +
         size + ".html";
}

bool WriteSmallPages(int count, const std::string& folder) {
  const std::string page = quillet::bench::CapturePage(quillet::ColourMode::Direct, false, 8, 8);
  bool written = true;
  for (int i = 0; i < count && written; ++i) {
    std::ofstream file(folder + "page-" + std::to_string(i) + ".html", std::ios::binary | std::ios::trunc);
    file.write(page.data(), static_cast<std::streamsize>(page.size()));
    written = static_cast<bool>(file);
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--small") {
    return WriteSmallPages(std::atoi(argv[2]), std::string(argv[3]) + "/") ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-pages FOLDER | make-pages --small COUNT FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  using quillet::ColourMode;
  bool written = true;
  for (int mode = 0; mode < 5; ++mode) {
    for (bool packed : {false, true}) {
      const auto colour_mode = static_cast<ColourMode>(mode);
      written = written && Write(folder + PageName(colour_mode, packed, false),
                                 quillet::bench::CapturePage(colour_mode, packed, kWidth, kHeight));
      written = written && Write(folder + PageName(colour_mode, packed, false, "768p"),
                                 quillet::bench::CapturePage(colour_mode, packed, kLaptopWidth, kLaptopHeight));
    }
  }
  written = written &&
            Write(folder + PageName(ColourMode::Direct, false, true),
                  quillet::bench::CapturePage(ColourMode::Direct, false, kWidth, kHeight, true)) &&
            // Each run of 8 bytes of text gives 257 bytes, 3084 bytes of pixels.
            Write(folder + "grey2-bomb.html", quillet::bench::RunBombPage(375000)) &&
            // 143 MB of chroma for a row that never ends.
            Write(folder + "chroma420-endless-row.html", quillet::bench::EndlessChromaRowPage(71500000)) &&
            Write(folder + "picture-1080p.ppm", quillet::bench::PlainPpm(kWidth, kHeight)) &&
            Write(folder + "photograph-1080p.html", quillet::bench::PhotographPage(kWidth, kHeight)) &&
            Write(folder + "photograph-1080p.ppm", quillet::bench::PhotographPpm(kWidth, kHeight));
  return written ? 0 : 1;
}
