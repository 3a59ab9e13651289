// Host calls: traced, then sent to the installed bridge.
#include "tt/host_call.h"

#include "tt/director.h"
#include "tt/log.h"
#include "tt/trace.h"

namespace tt {

// Records a call in the trace, then passes it to the bridge held by the director. The trace comes
// first, so calls are recorded even without a bridge. The warning key includes the signature,
// which keeps overloads of one method apart.
HostResult HostCall::callStatic(const std::string& className, const std::string& method,
                                const std::string& signature, const std::vector<HostArg>& args) {
    Trace::instance().host(className, method, signature, args);
    HostResult result;
    if (HostBridge* host = Director::getInstance()->getHostBridge())
        result = host->callStatic(className, method, signature, args);
    if (!result.found)
        warnOnce("host-missing:" + className + "." + method + signature,
                 "host method not found, call skipped: " + className + "." + method + " " +
                     signature);
    return result;
}

}  // namespace tt
