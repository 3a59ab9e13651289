/*
 * Holds the table of methods the host offers and checks calls against it. Signatures are in JNI
 * form, parameter types in brackets and then the return type. The two checks are independent:
 * isKnownHostMethod() compares whole strings with the table, while argumentsMatchSignature() reads
 * the parameter part of whatever signature it is given and ignores the return type.
 */
#include "headless/host_methods.h"

#include <cstdio>
#include <cstdlib>

namespace tt_headless {

const std::vector<HostMethod>& hostMethods() {
    static const std::vector<HostMethod> methods = {
        {"changeScreenName", "(Ljava/lang/String;)V"},
        {"showAdBanner", "()V"},
        {"hideAdBanner", "()V"},
        {"showInterstitialAd", "(I)V"},
        {"showRectAd", "(FF)V"},
        {"hideRectAd", "()V"},
        {"setEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"},
        {"openRateUsLink", "()V"},
        {"openFacebookLikePage", "()V"},
        {"openGooglePlusLink", "()V"},
        {"showChartBoost", "()V"},
        {"showRewardedVideo", "()V"},
        {"isRewardVideoAvailable", "()I"},
        {"isCurrentlyAdMobShowing", "()I"},
    };
    return methods;
}

bool isKnownHostMethod(const std::string& className, const std::string& method,
                       const std::string& signature) {
    if (className != kHostClassName) return false;
    // Name and signature must agree in the same row: showRectAd with "()V" is unknown.
    for (const auto& known : hostMethods())
        if (method == known.name && signature == known.signature) return true;
    return false;
}

bool argumentsMatchSignature(const std::string& signature, const std::vector<tt::HostArg>& args) {
    if (signature.empty() || signature[0] != '(') return false;
    size_t close = signature.find(')');
    if (close == std::string::npos) return false;
    size_t index = 0;
    // The loop has no step of its own; each branch moves i past the type it has read. For "(FF)V"
    // the bracket closes at 3, so positions 1 and 2 ask for two floats.
    for (size_t i = 1; i < close;) {
        // Too few arguments end here; too many are caught by the final comparison.
        if (index >= args.size()) return false;
        tt::HostArg::Type want;
        if (signature[i] == 'I') {
            want = tt::HostArg::Type::Int;
            ++i;
        } else if (signature[i] == 'F') {
            want = tt::HostArg::Type::Float;
            ++i;
        } else if (signature.compare(i, 18, "Ljava/lang/String;") == 0) {
            want = tt::HostArg::Type::String;
            // The string type is 18 characters long, its closing semicolon included.
            i += 18;
        } else {
            // Any other type, such as a long or an array, counts as a mismatch.
            return false;
        }
        if (args[index++].type != want) return false;
    }
    return index == args.size();
}

std::string describeHostCall(const std::string& method, const std::vector<tt::HostArg>& args) {
    std::string text = method + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        switch (args[i].type) {
            // The quotes keep the text "2" apart from the number 2.
            case tt::HostArg::Type::String: text += "\"" + args[i].s + "\""; break;
            case tt::HostArg::Type::Int: text += std::to_string(args[i].i); break;
            case tt::HostArg::Type::Float: {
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
