// The host in a browser: no advertisements; every call the game makes is
// written to the page's console as one readable line ("host: showAdBanner()");
// the three link methods hand their name to the page, which asks a grown-up
// (the parental gate) before it opens the address its settings give.
#pragma once

#include <functional>
#include <string>

#include "tt/host_signature.h"
#include "tt/platform.h"

namespace tt_web {

class WebHost : public tt::HostBridge {
public:
    using Line = std::function<void(const std::string& text)>;
    using Link = std::function<void(const std::string& method)>;
    // Calls to what `contract` declares are "found".
    WebHost(tt::HostContract contract, Line log, Link openLink)
        : contract_(std::move(contract)), log_(std::move(log)), openLink_(std::move(openLink)) {}

    tt::HostResult callStatic(const std::string& className, const std::string& method,
                              const std::string& signature,
                              const std::vector<tt::HostArg>& args) override;

    // The host methods that open a page.
    static bool isLink(const std::string& method);

private:
    tt::HostContract contract_;
    Line log_;
    Link openLink_;
};

}  // namespace tt_web
