/*
 * Prepares the process first and converts nothing if that fails; otherwise the command's status is
 * returned.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli/process_setup.h"

int main(int argc, char** argv) {
  if (!quillet::PrepareProcess()) return quillet::kSomeNotConverted;
  return quillet::RunConvertCommand(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
