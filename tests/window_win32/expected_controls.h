// Checks a dialog created from its template against a table of what the
// template must hold.
#pragma once

#include <windows.h>

#include <span>

#include <gtest/gtest.h>

namespace quillet::win32_testing {

struct ExpectedControl {
  int id;
  const wchar_t* class_name;
  const wchar_t* text;  // as the template holds it, "&&" for one "&"
  int x, y, width, height;  // dialog units
  DWORD style_bits;         // all of these must be set
};

// The controls of `dialog`, in creation order, against `expected`.
void ExpectControls(HWND dialog, std::span<const ExpectedControl> expected);

}  // namespace quillet::win32_testing
