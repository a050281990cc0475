// What the log box says before the first drop.
#pragma once

#include <string>

#include "resources/resources.h"

namespace quillet {

inline std::string WelcomeText() {
  return "Drag & Drop some files onto the window to convert them!                   \n"
         "The converted files are saved in the same folder as the input files and\n"
         "they have thesame name.\n\n" +
         std::string(kAuthorCredit);
}

}  // namespace quillet
