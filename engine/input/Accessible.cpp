/*
 * Turns one walk of the drawn stage into the lists offered to a player who cannot see the screen.
 * The drawn nodes are gathered first, cut down to the topmost modal group if one is shown. Buttons
 * are then listed and named, and last the remaining words are split into texts and statuses.
 */
#include "engine/input/Accessible.hpp"

#include <algorithm>

namespace engine {

namespace {

std::string buttonName(const Stage& stage, const Node& b) {
    if (!b.label.empty()) return b.label;
    if (const Node* t = stage.find(b.labelledBy); t && stage.shown(t->self))
        return t->label.empty() ? t->text : t->label;
    // Better than a silent button: "email" for email.png.
    return b.image.substr(0, b.image.find('.'));
}

}  // namespace

AccessibleView accessibleView(const Stage& stage, bool changing) {
    AccessibleView view;
    if (changing) return view;
    std::vector<const Node*> drawn;
    const Handle modal = stage.topModal();
    view.dialog = !modal.empty();
    stage.draw([&](const Node& n, const Placement&) {
        if (modal.empty() || stage.isInside(n.self, modal)) drawn.push_back(&n);
    });

    // Filled by the whole button pass before any text is looked at, so a naming text is left out
    // whether it was drawn before or after its button.
    std::vector<Handle> names;  // texts that name a button
    for (const Node* n : drawn) {
        if (n->type != NodeType::Button) continue;
        view.buttons.push_back({n->self, buttonName(stage, *n), !n->enabled});
        if (n->labelledBy) names.push_back(n->labelledBy);
    }
    for (const Node* n : drawn) {
        const bool words = n->type == NodeType::Text || (n->type == NodeType::Image && !n->label.empty());
        if (!words || std::find(names.begin(), names.end(), n->self) != names.end()) continue;
        ReadableText t{n->self, n->label.empty() ? n->text : n->label, n->reading == Reading::Heading};
        (n->reading == Reading::Status ? view.statuses : view.texts).push_back(std::move(t));
    }
    return view;
}

}  // namespace engine
