/*
 * Answers host calls by writing one line for each to a stream. The contract decides whether that
 * line shows the call or reports an unknown method, and the caller gets the same verdict in the
 * result's found flag. The stream is held by reference, so it must outlive the host.
 */
#include "headless/desktop_host.h"

#include <cstdio>
#include <utility>

namespace tt_headless {

DesktopHost::DesktopHost(std::ostream& out, tt::HostContract contract)
    : out_(out), contract_(std::move(contract)) {}

tt::HostResult DesktopHost::callStatic(const std::string& className, const std::string& method,
                                       const std::string& signature,
                                       const std::vector<tt::HostArg>& args) {
    tt::HostResult result;
    result.found = contract_.declares(className, method, signature);
    if (result.found)
        out_ << "host: " << describeHostCall(method, args) << '\n';
    else
        out_ << "host: no method " << className << "." << method << " " << signature << '\n';
    return result;  // "()I" methods answer 0: no video, no advertisement showing
}

std::string describeHostCall(const std::string& method, const std::vector<tt::HostArg>& args) {
    std::string text = method + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        switch (args[i].type) {
            case tt::HostArg::Type::String: text += "\"" + args[i].s + "\""; break;
            case tt::HostArg::Type::Int: text += std::to_string(args[i].i); break;
            case tt::HostArg::Type::Float: {
                // %g keeps six significant digits and drops trailing zeros, so 0.4f is written as
                // 0.4. Even a long value such as -3.40282e+38 fits the buffer.
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(args[i].f));
                text += buffer;
                break;
            }
        }
    }
    return text + ")";
}

}  // namespace tt_headless
