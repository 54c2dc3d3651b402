/*
 * Keeps the display objects in reusable slots, linked by handles into trees, and walks those trees
 * to draw them and to find the button under a touch. Scenes and overlays hang from one drawn root;
 * the ahead and coming groups have no parent, so draw() never reaches them. Changes to an object's
 * look go through edit(), which bumps its revision. Removed objects lose their handles at once,
 * but their nodes live on until collect().
 */
#include "engine/display/Stage.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/Contrast.hpp"

namespace engine {

// The order matters: root_ has to exist before its two groups, and overlays_ comes after scenes_
// so that it is drawn above them.
Stage::Stage() {
    root_ = make(NodeType::Group, {});
    scenes_ = make(NodeType::Group, root_);
    overlays_ = make(NodeType::Group, root_);
    ahead_ = make(NodeType::Group, {});
    coming_ = make(NodeType::Group, {});
}

// A freed slot is used again before the list grows. release() has already raised its generation,
// so old handles to the slot do not match the new object.
Handle Stage::make(NodeType type, Handle parent) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.node = std::make_unique<Node>();
    Handle h{index, s.generation};
    s.node->type = type;
    s.node->self = h;
    s.node->magFilter = mag_;
    s.node->minFilter = min_;
    ++live_;
    if (parent) attach(h, parent);
    dirty();
    return h;
}

// After slot 5 goes from generation 1 to 2, the handle {5, 1} finds nothing, even with a new
// object in the slot.
Node* Stage::lookup(const std::vector<Slot>& slots, Handle h) {
    if (h.empty() || h.index >= slots.size()) return nullptr;
    const Slot& s = slots[h.index];
    return s.generation == h.generation ? s.node.get() : nullptr;
}

const Node* Stage::find(Handle h) const { return lookup(slots_, h); }

Node* Stage::edit(Handle h) {
    Node* n = node(h);
    if (n) {
        ++n->revision;
        dirty();
    }
    return n;
}

// Does not take the child out of an earlier parent, so it is for objects that have none. If the
// parent is gone, the child stays outside the drawn tree.
void Stage::attach(Handle child, Handle parent) {
    Node* p = node(parent);
    Node* c = node(child);
    if (!p || !c) return;
    c->parent = parent;
    p->children.push_back(child);
}

void Stage::detach(Node& n) {
    if (Node* p = node(n.parent)) {
        auto& ch = p->children;
        ch.erase(std::remove(ch.begin(), ch.end(), n.self), ch.end());
    }
    n.parent = {};
}

Handle Stage::newGroup(Handle parent) { return make(NodeType::Group, parent ? parent : overlays_); }

Handle Stage::newImage(Handle parent, const std::string& image, double cx, double cy, double w, double h) {
    Handle hd = make(NodeType::Image, parent ? parent : overlays_);
    Node* n = edit(hd);
    n->image = image;
    n->file = resolve_ ? resolveImage(image, w, h) : image;
    n->x = cx;
    n->y = cy;
    n->width = w;
    n->height = h;
    return hd;
}

// Asks resolve_ once for each name and exact size and keeps the answer. The key is the name, a
// zero byte and the raw bytes of both sizes. The caller checks first that resolve_ is set.
const std::string& Stage::resolveImage(const std::string& image, double w, double h) {
    std::string key = image;
    key += '\0';
    key.append(reinterpret_cast<const char*>(&w), sizeof w);
    key.append(reinterpret_cast<const char*>(&h), sizeof h);
    auto it = resolved_.find(key);
    if (it == resolved_.end()) it = resolved_.emplace(std::move(key), resolve_(image, w, h)).first;
    return it->second;
}

// Takes the top left corner, while nodes hold their centre: left 100 and width 40 give x = 120.
Handle Stage::newButton(Handle parent, const std::string& image, double left, double top, double w, double h,
                        TouchHandler onTouch) {
    Handle hd = newImage(parent, image, left + w / 2, top + h / 2, w, h);
    Node* n = edit(hd);
    n->type = NodeType::Button;
    n->onTouch = std::move(onTouch);
    return hd;
}

// A wrapped text is as wide as its wrap, even when its lines are shorter: wrap 300 with a longest
// line of 180 gives 300. Without a measurer the size and the plate stay as they were.
void Stage::measure(Node& n) {
    if (!measurer_) return;
    Size s = measurer_->measure(n.font, n.size, n.text, n.wrap);
    n.width = n.wrap ? *n.wrap : s.width;
    n.height = s.height;
    n.lines = std::move(s.lines);
    fitPlate(n);
}

void Stage::fitPlate(const Node& text) {
    Node* plate = edit(text.plate);
    if (!plate) return;
    // A margin of a fifth of the size all round keeps the glyphs' edges,
    // and what lies just beyond them, on the plate.
    const double margin = std::max(4.0, text.size * 0.2);
    // At size 40 the margin is 8, so a text of 200 x 50 gets a plate of 216 x 66; below size 20
    // the margin stays at 4.
    plate->width = text.width + 2 * margin;
    plate->height = text.height + 2 * margin;
    plate->radius = margin / 2;
    plate->fill = plateFor(text.color);
}

Handle Stage::newText(Handle parent, const TextParams& p) {
    Handle hd = make(NodeType::Text, parent ? parent : overlays_);
    Node* n = edit(hd);
    n->text = p.text;
    n->font = p.font;
    n->size = p.size;
    n->x = p.x;
    n->y = p.y;
    n->color = p.color;
    n->wrap = p.wrap;
    n->align = p.align;
    // Outside the drawn tree, as the ahead layer's objects are: drawn only
    // as its text's plate.
    if (plates_) node(hd)->plate = make(NodeType::Rect, {});
    // Only after the plate exists, since measuring is what sizes it.
    measure(*node(hd));
    return hd;
}

Handle Stage::newRoundedRect(Handle parent, double cx, double cy, double w, double h, double radius) {
    Handle hd = make(NodeType::Rect, parent ? parent : overlays_);
    Node* n = edit(hd);
    n->x = cx;
    n->y = cy;
    n->width = w;
    n->height = h;
    n->radius = radius;
    return hd;
}

void Stage::setText(Handle h, const std::string& text) {
    Node* n = edit(h);
    if (!n || n->type != NodeType::Text) return;
    n->text = text;
    measure(*n);
}

// Uses node() and not edit(): nothing drawn changes, so the revision stays and a backend can keep
// its rendered text.
void Stage::setLabel(Handle h, const std::string& label, Reading reading) {
    Node* n = node(h);
    if (!n) return;
    n->label = label;
    n->reading = reading;
    dirty();
}

void Stage::setLabelledBy(Handle button, Handle text) {
    if (Node* n = node(button)) n->labelledBy = text;
    dirty();
}

// The last child is drawn last, so this raises h above its siblings only, not above what lies
// outside its parent.
void Stage::toFront(Handle h) {
    Node* n = edit(h);
    if (!n) return;
    Node* p = node(n->parent);
    if (!p) return;
    auto& ch = p->children;
    ch.erase(std::remove(ch.begin(), ch.end(), h), ch.end());
    ch.push_back(h);
}

// Frees h and everything below it. h must be live and already out of its parent's list, which is
// not touched here.
void Stage::release(Handle h) {
    Slot& s = slots_[h.index];
    for (Handle c : s.node->children) {
        if (find(c)) release(c);
    }
    if (find(s.node->plate)) release(s.node->plate);
    s.node->children.clear();
    // The node is kept, not destroyed, so a Node pointer or a running onTouch stays valid until
    // collect().
    graveyard_.push_back(std::move(s.node));
    ++s.generation;
    if (s.generation == 0) s.generation = 1;  // 0 is the empty handle
    free_.push_back(h.index);
    --live_;
}

void Stage::remove(Handle h) {
    Node* n = node(h);
    if (!n || h == root_ || h == scenes_ || h == overlays_ || h == ahead_ || h == coming_) return;
    detach(*n);
    release(h);
    dirty();
}

void Stage::removeChildren(Handle group) {
    const Node* g = find(group);
    if (!g) return;
    // A copy, because remove() erases from the group's own list during the loop.
    std::vector<Handle> kids = g->children;
    for (Handle c : kids) remove(c);
}

void Stage::collect() { graveyard_.clear(); }

// Each step scales the object's position by its ancestors' scale: under a group at x 100 with
// scale 2, a child at x 10 lands at 120. Visibility plays no part.
Placement Stage::placement(Handle h) const {
    std::vector<const Node*> chain;
    for (const Node* n = find(h); n; n = find(n->parent)) chain.push_back(n);
    Placement p;
    std::reverse(chain.begin(), chain.end());  // the root first
    for (const Node* node : chain) {
        const Node& n = *node;
        p.x += p.scaleX * n.x;
        p.y += p.scaleY * n.y;
        p.scaleX *= n.scaleX;
        p.scaleY *= n.scaleY;
        p.opacity *= n.opacity;
    }
    return p;
}

// Looks at the visible flags up to the root, not at opacity, so a fully faded object still counts
// as shown.
bool Stage::shown(Handle h) const {
    const Node* n = find(h);
    if (!n) return false;
    for (;; n = find(n->parent)) {
        if (!n->visible) return false;
        if (n->self == root_) return true;
        if (!n->parent) return false;  // outside the drawn tree: the ahead layer
    }
}

// Hidden or fully faded objects end the walk for all they hold. fn gets no groups, only what they
// contain, bottom to top.
void Stage::drawNode(const Node& n, const Placement& parent,
                     const std::function<void(const Node&, const Placement&)>& fn) const {
    if (!n.visible) return;
    Placement p;
    p.x = parent.x + parent.scaleX * n.x;
    p.y = parent.y + parent.scaleY * n.y;
    p.scaleX = parent.scaleX * n.scaleX;
    p.scaleY = parent.scaleY * n.scaleY;
    p.opacity = parent.opacity * n.opacity;
    if (p.opacity <= 0) return;
    if (n.type == NodeType::Group) {
        for (Handle c : n.children) {
            if (const Node* cn = find(c)) drawNode(*cn, p, fn);
        }
    } else {
        // The plate goes first, to lie under its text, and takes the text's placement because its
        // own x and y are never set.
        if (const Node* plate = n.type == NodeType::Text ? find(n.plate) : nullptr) fn(*plate, p);
        fn(n, p);
    }
}

void Stage::draw(const std::function<void(const Node&, const Placement&)>& fn) const {
    drawNode(*find(root_), Placement{}, fn);
}

void Stage::drawOpaque(Handle group, const std::function<void(const Node&, const Placement&)>& fn) const {
    const Node* g = find(group);
    if (!g || !shown(group)) return;
    // As drawNode() places it, the group's opacity taken as 1.
    const Placement parent = placement(g->parent);
    Placement p;
    p.x = parent.x + parent.scaleX * g->x;
    p.y = parent.y + parent.scaleY * g->y;
    p.scaleX = parent.scaleX * g->scaleX;
    p.scaleY = parent.scaleY * g->scaleY;
    // Only the group's own opacity is left out: at 0.4 under a parent at 0.5, its children start
    // from 0.5, not 0.2.
    p.opacity = parent.opacity;
    if (p.opacity <= 0) return;
    for (Handle c : g->children) {
        if (const Node* cn = find(c)) drawNode(*cn, p, fn);
    }
}

void Stage::drawComing(const std::function<void(const Node&, const Placement&)>& fn) const {
    drawNode(*find(coming_), Placement{}, fn);
}

bool Stage::contains(Handle button, double x, double y) const {
    const Node* n = find(button);
    if (!n) return false;
    Placement p = placement(button);
    // A mirrored button has a negative scale; abs() keeps its half sizes positive. Edges count as
    // inside.
    double hw = std::abs(n->width * p.scaleX) / 2, hh = std::abs(n->height * p.scaleY) / 2;
    return x >= p.x - hw && x <= p.x + hw && y >= p.y - hh && y <= p.y + hh;
}

bool Stage::isInside(Handle h, Handle ancestor) const {
    for (const Node* n = find(h); n; n = find(n->parent)) {
        if (n->self == ancestor) return true;
    }
    return false;
}

// Searches from the top down and only among the direct children of overlays_, so a modal group
// nested deeper is not found.
Handle Stage::topModal() const {
    const Node* o = find(overlays_);
    const auto top = std::find_if(o->children.rbegin(), o->children.rend(), [this](Handle child) {
        const Node* g = find(child);
        return g && g->modal && g->visible;
    });
    return top == o->children.rend() ? Handle{} : *top;
}

// While a modal group is visible, buttons outside it cannot be touched, even those drawn above it.
bool Stage::canTouch(Handle button) const {
    const Node* n = find(button);
    if (!n || n->type != NodeType::Button || !n->enabled || !shown(button)) return false;
    Handle modal = topModal();
    return modal.empty() || isInside(button, modal);
}

// Drawing runs bottom to top, so the last match is the topmost button. Images and disabled buttons
// above it do not block the touch.
Handle Stage::hitTest(double x, double y) const {
    Handle hit;
    draw([&](const Node& n, const Placement&) {
        if (n.type == NodeType::Button && canTouch(n.self) && contains(n.self, x, y)) hit = n.self;
    });
    return hit;
}

}  // namespace engine
