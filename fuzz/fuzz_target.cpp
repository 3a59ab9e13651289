// One libFuzzer entry point, built once per target with TUMBLETOT_FUZZ_TARGET
// naming the check in fuzz_checks.h.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Diagnostics of refused files are expected by the thousand: keep them off stderr.
    tt::setWarningListener([](const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcheck::report(TUMBLETOT_FUZZ_TARGET, fuzzcheck::run(TUMBLETOT_FUZZ_TARGET, data, size));
    return 0;
}
