// stream-convert PAGE.html: the straightforward converter as a program, to
// time it as a whole process beside quillet-convert.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/page_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stream-convert PAGE.html\n");
    return 2;
  }
  const std::string page = argv[1];
  std::ifstream input(page, std::ios::binary);
  if (!input) return 1;
  const auto bitmap = quillet::model::ConvertStream(input);
  if (!bitmap) return 1;
  std::ofstream output(page.substr(0, page.size() - 4) + "bmp", std::ios::binary | std::ios::trunc);
  output.write(reinterpret_cast<const char*>(bitmap->data()), static_cast<std::streamsize>(bitmap->size()));
  return output ? 0 : 1;
}
