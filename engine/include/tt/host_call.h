// Calls on the host (the app around the game).
#pragma once

#include <string>
#include <vector>

#include "tt/platform.h"

namespace tt {

// Looks a static method up on the host class and calls it; a method that cannot
// be found is skipped (one log line), and every call is traced.
class HostCall {
public:
    static HostResult callStatic(const std::string& className, const std::string& method,
                                 const std::string& signature, const std::vector<HostArg>& args);
};

}  // namespace tt
