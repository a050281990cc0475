// Text between the conversion side, which speaks UTF-8, and the Windows
// API, which speaks UTF-16. Windows file names may hold unpaired
// surrogates; they travel as their three-byte forms (WTF-8), so every name
// the shell hands over comes back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// `text` as UTF-8, unpaired surrogates encoded like any other code point.
std::string Wtf8FromUtf16(std::wstring_view text);

// The reverse of Wtf8FromUtf16. A byte that starts no valid sequence
// becomes U+FFFD, so text of any origin can be shown.
std::wstring Utf16FromWtf8(std::string_view text);

}  // namespace quillet
