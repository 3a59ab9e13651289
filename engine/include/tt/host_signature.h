// Host calls name their methods in the JVM's signature notation, for example
// "(Ljava/lang/String;I)V". This is the one reader of that notation, for every
// bridge (the JNI one and the stand-ins), and the description of a host's
// methods that stand-in hosts answer for.
#pragma once

#include <string>
#include <vector>

#include "tt/platform.h"

namespace tt {

// A method signature as far as host calls go: text, int and float parameters,
// a void or int result. Anything else is refused rather than guessed at.
struct HostSignature {
    std::vector<HostArg::Type> parameters;
    char result = 'V';  // 'V' or 'I'

    // False with a reason in `error` for malformed or unsupported text.
    static bool parse(const std::string& text, HostSignature& signature, std::string& error);
    // Empty when `args` fit the parameters; otherwise says how they differ.
    std::string mismatch(const std::vector<HostArg>& args) const;
};

struct HostMethod {
    const char* name;
    const char* signature;
};

// The class a host exposes and the static methods it declares.
struct HostContract {
    std::string className;
    std::vector<HostMethod> methods;

    bool declares(const std::string& className, const std::string& method,
                  const std::string& signature) const;
};

}  // namespace tt
