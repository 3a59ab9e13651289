/*
 * Records static host calls instead of performing them, answers known ones with preset integers,
 * and lets the log be queried by method name.
 */
#include "headless/recording_host.h"

#include "headless/host_methods.h"

namespace tt_headless {

tt::HostResult RecordingHost::callStatic(const std::string& className, const std::string& method,
                                         const std::string& signature,
                                         const std::vector<tt::HostArg>& args) {
    tt::HostResult result;
    result.found = isKnownHostMethod(className, method, signature);
    calls_.push_back({className, method, signature, args, result.found,
                      argumentsMatchSignature(signature, args)});
    if (result.found) {
        // Looked up by method name alone, so same-named methods of different classes share one
        // result.
        auto it = intResults_.find(method);
        if (it != intResults_.end()) result.intValue = it->second;
    }
    return result;
}

std::vector<RecordingHost::Call> RecordingHost::callsTo(const std::string& method) const {
    std::vector<Call> matching;
    // Unknown calls stay in the log but are skipped here; known ones with mismatched arguments
    // still match.
    for (const auto& call : calls_)
        if (call.found && call.method == method) matching.push_back(call);
    return matching;
}

int RecordingHost::countOf(const std::string& method) const {
    return static_cast<int>(callsTo(method).size());
}

}  // namespace tt_headless
