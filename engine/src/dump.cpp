// The running scene as JSON, for tools and tests: each node writes its own
// keys (dumpFields), children follow in drawing order.
#include "tt/director.h"
#include "tt/json.h"

namespace tt {

namespace {
void dumpNode(JsonWriter& out, const Node& node) {
    out.beginObject();
    node.dumpFields(out);
    out.key("children");
    out.beginArray();
    for (const auto& child : node.getChildren()) dumpNode(out, *child);
    out.endArray();
    out.endObject();
}
}  // namespace

std::string dumpRunningScene() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return "null";
    JsonWriter out;
    dumpNode(out, *scene);
    return out.str();
}

}  // namespace tt
