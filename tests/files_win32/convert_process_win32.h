// quillet-convert.exe as the Windows tests start it.
#pragma once

#include <string>
#include <vector>

namespace quillet::testing {

// The converter beside the test program.
std::wstring ConverterPath();
// Its command line with `arguments`, each quoted to come back unchanged.
std::wstring ConverterCommandLine(const std::vector<std::string>& arguments);

}  // namespace quillet::testing
