// Whether this test program runs under AddressSanitizer. Its shadow memory
// and quarantine change every memory figure, and it slows the conversion of
// the largest pages several times over.
#pragma once

namespace quillet::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace quillet::testing
