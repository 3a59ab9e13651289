// The host activity's static methods the game may call, as the host declares
// them. Bridges that stand in for the host answer "found" only for these.
#pragma once

#include <string>
#include <vector>

#include "tt/platform.h"

namespace tt_headless {

inline constexpr const char* kHostClassName = "com.quorvex/AppActivity";

struct HostMethod {
    const char* name;
    const char* signature;
};

const std::vector<HostMethod>& hostMethods();
// True when `className` is the host class and it declares `method` with `signature`.
bool isKnownHostMethod(const std::string& className, const std::string& method,
                       const std::string& signature);
// The arguments as the signature wants them: count and kinds, in order.
bool argumentsMatchSignature(const std::string& signature, const std::vector<tt::HostArg>& args);
// "changeScreenName(\"Splash Screen\")", "showRectAd(0.4, 0.5)".
std::string describeHostCall(const std::string& method, const std::vector<tt::HostArg>& args);

}  // namespace tt_headless
