/*
 * Turns the display tree into JSON by walking it depth first from the children of the scene layer,
 * then those of the overlay layer. The layers themselves do not appear: their children share one
 * flat array. A node gets the common keys first, then those of its type, and a group holds its
 * children's dumps in their stored order.
 */
#include "engine/automation/Dump.hpp"

namespace engine {

namespace {

const char* typeName(NodeType t) {
    switch (t) {
        case NodeType::Group: return "group";
        case NodeType::Image: return "image";
        case NodeType::Button: return "button";
        case NodeType::Text: return "text";
        case NodeType::Rect: return "rect";
    }
    return "";
}

// Becomes an array of three numbers; the list in dumpNode() becomes an object because its elements
// are all key and value pairs.
nlohmann::json color(const Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

nlohmann::json dumpNode(const Stage& stage, Handle h) {
    const Node* n = stage.find(h);
    // A handle that finds no node gives JSON null, which a parent group still pushes, so the later
    // children keep their indices.
    if (!n) return nullptr;
    nlohmann::json j{{"name", n->name},
                     {"type", typeName(n->type)},
                     {"x", n->x},
                     {"y", n->y},
                     {"width", n->width},
                     {"height", n->height},
                     {"scale_x", n->scaleX},
                     {"scale_y", n->scaleY},
                     {"opacity", n->opacity},
                     {"visible", n->visible}};
    switch (n->type) {
        case NodeType::Group: {
            nlohmann::json kids = nlohmann::json::array();
            for (Handle c : n->children) kids.push_back(dumpNode(stage, c));
            j["children"] = std::move(kids);
            if (!n->scene.empty()) j["scene"] = n->scene;
            break;
        }
        // A button is dumped as an image with one more key, hence the fall through.
        case NodeType::Button: j["enabled"] = n->enabled; [[fallthrough]];
        case NodeType::Image:
            j["image"] = n->image;
            j["file"] = n->file;
            // An absent tint is written as null, so the key is there either way; lines and plate
            // are left out instead.
            j["tint"] = n->tint ? color(*n->tint) : nlohmann::json(nullptr);
            break;
        case NodeType::Text:
            j["text"] = n->text;
            j["font"] = n->font;
            j["size"] = n->size;
            j["color"] = color(n->color);
            j["wrap"] = n->wrap ? nlohmann::json(*n->wrap) : nlohmann::json(nullptr);
            j["align"] = n->align == Align::Left ? "left" : n->align == Align::Right ? "right" : "center";
            // Where the text breaks, so two platforms' layouts can be held
            // against each other line by line.
            if (!n->lines.empty()) j["lines"] = n->lines;
            if (const Node* plate = stage.find(n->plate)) j["plate"] = color(plate->fill);
            break;
        case NodeType::Rect:
            j["radius"] = n->radius;
            j["fill"] = color(n->fill);
            break;
    }
    return j;
}

nlohmann::json dumpStage(const Stage& stage) {
    nlohmann::json out = nlohmann::json::array();
    // Both layers must exist, since the result of find() is used unchecked.
    for (Handle layer : {stage.sceneLayer(), stage.overlayLayer()}) {
        for (Handle c : stage.find(layer)->children) out.push_back(dumpNode(stage, c));
    }
    return out;
}

}  // namespace engine
