/*
 * Answers the game's host calls from the contract alone: a declared call is logged and reported as
 * found, and a link method also has its name passed on through openLink_.
 */
#include "web/web_host.h"

#include "headless/desktop_host.h"

namespace tt_web {

bool WebHost::isLink(const std::string& method) {
    return method == "openRateUsLink" || method == "openFacebookLikePage" ||
           method == "openGooglePlusLink";
}

tt::HostResult WebHost::callStatic(const std::string& className, const std::string& method,
                                   const std::string& signature,
                                   const std::vector<tt::HostArg>& args) {
    tt::HostResult result;
    result.found = contract_.declares(className, method, signature);
    // An undeclared call leaves here, so a link name with the wrong class or signature opens
    // nothing.
    if (!result.found) {
        log_("host: no method " + className + "." + method + " " + signature);
        return result;
    }
    log_("host: " + tt_headless::describeHostCall(method, args));
    if (isLink(method)) openLink_(method);
    return result;  // "()I" methods answer 0: no video, no advertisement showing
}

}  // namespace tt_web
