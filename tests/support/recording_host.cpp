/*
 * Checks each call against the contract and records it whether or not the method is known, so a
 * test can also find calls that went nowhere.
 */
#include "support/recording_host.h"


namespace tt_test {

tt::HostResult RecordingHost::callStatic(const std::string& className, const std::string& method,
                                         const std::string& signature,
                                         const std::vector<tt::HostArg>& args) {
    tt::HostResult result;
    result.found = contract_.declares(className, method, signature);
    tt::HostSignature parsed;
    std::string error;
    // A signature that does not parse counts as a mismatch, and parsed is read only after a
    // successful parse.
    const bool argumentsMatch =
        tt::HostSignature::parse(signature, parsed, error) && parsed.mismatch(args).empty();
    calls_.push_back({className, method, signature, args, result.found, argumentsMatch});
    if (result.found) {
        // Results are looked up by method name alone, whatever the class or signature.
        auto it = intResults_.find(method);
        if (it != intResults_.end()) result.intValue = it->second;
    }
    return result;
}

// Returns copies, which outlive clear().
std::vector<RecordingHost::Call> RecordingHost::callsTo(const std::string& method) const {
    std::vector<Call> matching;
    for (const auto& call : calls_)
        if (call.found && call.method == method) matching.push_back(call);
    return matching;
}

int RecordingHost::countOf(const std::string& method) const {
    return static_cast<int>(callsTo(method).size());
}

}  // namespace tt_test
