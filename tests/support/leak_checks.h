// Window tests start the display's drivers (X11, GL, the desktop bus), which
// keep allocations until the process ends, partly in libraries unloaded before
// the leak check can name them. Those test processes stop leak checking once
// the drivers are involved; every other test stays fully checked.
#pragma once

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TUMBLETOT_TEST_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBLETOT_TEST_LEAK_CHECKS 1
#endif
#endif
#ifdef TUMBLETOT_TEST_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace tt_test {

// From here on, allocations of this thread are not reported as leaks.
inline void ignoreDriverLeaksFromHere() {
#ifdef TUMBLETOT_TEST_LEAK_CHECKS
    __lsan_disable();
#endif
}

// For a child process that opens a window: no leak report at its exit.
inline void ignoreDriverLeaksInChild() {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string value = options ? options : "";
    value += value.empty() ? "detect_leaks=0" : ":detect_leaks=0";
    setenv("ASAN_OPTIONS", value.c_str(), 1);
}

}  // namespace tt_test
