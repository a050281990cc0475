#include <cstdio>
#include <string>
#include <vector>

#include "cli/convert_command.h"

int main(int argc, char** argv) {
  return quillet::RunConvertCommand(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
