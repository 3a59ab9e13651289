#include "headless/desktop_host.h"

#include "headless/host_methods.h"

namespace tt_headless {

DesktopHost::DesktopHost(std::ostream& out) : out_(out) {}

tt::HostResult DesktopHost::callStatic(const std::string& className, const std::string& method,
                                       const std::string& signature,
                                       const std::vector<tt::HostArg>& args) {
    tt::HostResult result;
    result.found = isKnownHostMethod(className, method, signature);
    if (result.found)
        out_ << "host: " << describeHostCall(method, args) << '\n';
    else
        out_ << "host: no method " << className << "." << method << " " << signature << '\n';
    return result;  // "()I" methods answer 0: no video, no advertisement showing
}

}  // namespace tt_headless
