// Windows names files in UTF-16, the core in UTF-8. Windows does not
// insist that its UTF-16 is well formed: a name may hold a surrogate
// without its partner. Such a surrogate is carried through UTF-8 as the
// three bytes it would have if it were a character of its own, so every
// name Windows can spell comes back to the same UTF-16 unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// UTF-8 of `wide`; a lone surrogate becomes its three-byte form.
std::string Utf8FromWide(std::wstring_view wide);

// UTF-16 of `text`, the three-byte form of a lone surrogate included.
// A byte that starts no well-formed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

}  // namespace quillet
