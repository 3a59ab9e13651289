// A stand-in for the host activity: it knows the host's methods (the contract
// it is given), records every call it receives and answers "()I" methods with
// values a test sets.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tt/host_signature.h"
#include "tt/platform.h"

namespace tt_test {

class RecordingHost : public tt::HostBridge {
public:
    explicit RecordingHost(tt::HostContract contract) : contract_(std::move(contract)) {}

    struct Call {
        std::string className, method, signature;
        std::vector<tt::HostArg> args;
        bool found;
        bool argumentsMatch;  // count and kinds agree with the signature
    };

    tt::HostResult callStatic(const std::string& className, const std::string& method,
                              const std::string& signature,
                              const std::vector<tt::HostArg>& args) override;

    const std::vector<Call>& calls() const { return calls_; }
    // Calls that reached a known method, with this name.
    std::vector<Call> callsTo(const std::string& method) const;
    int countOf(const std::string& method) const;
    void setIntResult(const std::string& method, int value) { intResults_[method] = value; }
    void clear() { calls_.clear(); }

private:
    tt::HostContract contract_;
    std::vector<Call> calls_;
    std::map<std::string, int> intResults_;
};

}  // namespace tt_test
