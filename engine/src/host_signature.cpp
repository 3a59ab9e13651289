/*
 * Reads a small subset of JNI method signatures, checks argument lists against them and looks
 * methods up in a contract. parse() turns text such as (ILjava/lang/String;)V into a parameter
 * list and a result letter, and mismatch() compares that list with the arguments at hand.
 * declares() works on the signature text alone, without parsing it.
 */
#include "tt/host_signature.h"

namespace tt {
namespace {

const char* typeName(HostArg::Type type) {
    switch (type) {
        case HostArg::Type::String: return "text";
        case HostArg::Type::Int: return "int";
        case HostArg::Type::Float: return "float";
    }
    return "?";
}

std::string typeList(const std::vector<HostArg::Type>& types) {
    std::string out = "(";
    for (size_t i = 0; i < types.size(); ++i) {
        if (i) out += ", ";
        out += typeName(types[i]);
    }
    return out + ")";
}

}  // namespace

bool HostSignature::parse(const std::string& text, HostSignature& signature, std::string& error) {
    static const std::string kStringType = "Ljava/lang/String;";
    // The reset lets a caller reuse one object. After a failure the parameters read so far stay in
    // it, so use the signature only when parse() returned true.
    signature = HostSignature{};
    if (text.empty() || text[0] != '(') {
        error = "signature does not start with '('";
        return false;
    }
    size_t pos = 1;
    while (pos < text.size() && text[pos] != ')') {
        if (text[pos] == 'I') {
            signature.parameters.push_back(HostArg::Type::Int);
            ++pos;
        } else if (text[pos] == 'F') {
            signature.parameters.push_back(HostArg::Type::Float);
            ++pos;
        } else if (text.compare(pos, kStringType.size(), kStringType) == 0) {
            signature.parameters.push_back(HostArg::Type::String);
            pos += kStringType.size();
        } else {
            error = "unsupported parameter type at '" + text.substr(pos) + "'";
            return false;
        }
    }
    if (pos >= text.size()) {
        error = "signature has no ')'";
        return false;
    }
    // What follows ')' must be exactly one letter: an empty result or "VI" is refused.
    const std::string result = text.substr(pos + 1);
    if (result != "V" && result != "I") {
        error = "unsupported result type '" + result + "'";
        return false;
    }
    signature.result = result[0];
    return true;
}

// An empty string means the arguments fit. Count, order and type must agree, and nothing is
// converted: an int does not fit a float parameter.
std::string HostSignature::mismatch(const std::vector<HostArg>& args) const {
    std::vector<HostArg::Type> given;
    given.reserve(args.size());
    for (const HostArg& arg : args) given.push_back(arg.type);
    if (given == parameters) return {};
    return "takes " + typeList(parameters) + ", given " + typeList(given);
}

// The signature is compared as text, so overloads sharing a name are told apart.
bool HostContract::declares(const std::string& className_, const std::string& method,
                            const std::string& signature) const {
    if (className_ != className) return false;
    for (const HostMethod& known : methods)
        if (method == known.name && signature == known.signature) return true;
    return false;
}

}  // namespace tt
