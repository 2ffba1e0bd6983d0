// Whether the tests are built with the address sanitizer, whose shadow memory and quarantine change
// what a program's memory can be held to.
#pragma once

namespace outro::testing {

// gcc announces the address sanitizer with a macro, clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OUTRO_TESTS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(OUTRO_TESTS_UNDER_ASAN)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace outro::testing
