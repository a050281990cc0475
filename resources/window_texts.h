// Texts and counts that both windows show the same way.
#pragma once

#include <string>
#include <string_view>

#include "resources/resources.h"

namespace quillet {

// What the log box says before the first drop, UTF-8.
inline constexpr std::string_view kWelcomeLines =
    "Drag & Drop some files onto the window to convert them!                   \n"
    "The converted files are saved in the same folder as the input files and\n"
    "they have thesame name.\n\n";

inline std::string WelcomeText() { return std::string(kWelcomeLines) + std::string(kAuthorCredit); }

// When a batch ends, its last lines stand at the top of the log box: the
// count and the file just before it are what the user looks for.
inline constexpr int kLinesKeptInView = 5;

}  // namespace quillet
