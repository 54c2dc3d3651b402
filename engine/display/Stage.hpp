#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/display/Node.hpp"

namespace engine {

struct Size {
    double width = 0, height = 0;
    // The lines the text was broken into, as drawn; empty where the
    // measurer does not break text (the tests' simple rule).
    std::vector<std::string> lines;
};

// Measures text in content units; the backend answers with real font
// metrics, tests with a simple rule.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual Size measure(const std::string& font, double size, const std::string& text, std::optional<double> wrap) = 0;
};

struct TextParams {
    std::string text;
    std::string font;
    double size = 20;
    double x = 0, y = 0;
    Color color{1, 1, 1};
    std::optional<double> wrap;  // wrap width; none for a single line
    Align align = Align::Center;
};

// The world transform of a drawn object: centre on the content area,
// scale on both axes and opacity, all with the ancestors applied.
struct Placement {
    double x = 0, y = 0, scaleX = 1, scaleY = 1, opacity = 1;
};

// Owns every display object. Objects live in slots addressed by handles;
// a removed object's handle turns empty at once and its memory is freed
// only at collect(), so removal from inside a callback is safe.
class Stage {
public:
    Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    void setTextMeasurer(TextMeasurer* m) { measurer_ = m; }
    // Maps an image name and the size it is drawn at to the file actually
    // loaded ("a.png" at 800 x 1423 -> "a-9x16@2x.png"); see ImageFiles.hpp.
    using ImageResolver = std::function<std::string(const std::string& name, double width, double height)>;
    // Asset files do not change while the game runs, so each name and size
    // is resolved once: a star burst makes a hundred equal particles.
    void setImageResolver(ImageResolver r) {
        resolve_ = std::move(r);
        resolved_.clear();
    }
    // More contrast: every text made from now on is drawn on an opaque
    // plate, black or white, whichever its colour stands out from more,
    // so it reads at 4.5:1 or better whatever lies behind it.
    void setTextPlates(bool on) { plates_ = on; }
    [[nodiscard]] bool textPlates() const { return plates_; }
    void setDefaultFilters(Filter mag, Filter min) {
        mag_ = mag;
        min_ = min;
    }

    [[nodiscard]] Handle root() const { return root_; }
    [[nodiscard]] Handle sceneLayer() const { return scenes_; }
    [[nodiscard]] Handle overlayLayer() const { return overlays_; }
    // Objects of screens that may come next, outside the drawn tree: never
    // drawn, touched or dumped, but a renderer makes their images ready
    // while the present screen stands, so the next one's first frame only
    // draws.
    [[nodiscard]] Handle aheadLayer() const { return ahead_; }
    // The bottom of the screen that may come next, laid out as its first
    // frame will draw it (the same objects, sizes, places and opacities),
    // outside the drawn tree as the ahead layer is: a renderer may draw it
    // ahead, on a frame with nothing else to draw, for that first frame to
    // copy in instead of drawing it then.
    [[nodiscard]] Handle comingBottom() const { return coming_; }

    // An empty parent means "above all scenes" (the overlay layer).
    Handle newGroup(Handle parent = {});
    Handle newImage(Handle parent, const std::string& image, double cx, double cy, double w, double h);
    Handle newButton(Handle parent, const std::string& image, double left, double top, double w, double h,
                     TouchHandler onTouch);
    Handle newText(Handle parent, const TextParams& p);
    Handle newRoundedRect(Handle parent, double cx, double cy, double w, double h, double radius);

    [[nodiscard]] bool exists(Handle h) const { return find(h) != nullptr; }
    // The object of a handle, or null once it is gone. The pointer is valid
    // only until the next collect(): keep the handle, not the pointer.
    [[nodiscard]] const Node* find(Handle h) const;
    // The same for changing it; marks the stage as changed.
    Node* edit(Handle h);

    void setText(Handle h, const std::string& text);
    // What a screen reader is told of h (Node::label, reading). Alters
    // nothing drawn, so a backend keeps what it rendered of it.
    void setLabel(Handle h, const std::string& label, Reading reading = Reading::Auto);
    // The text laid over a button names it (Node::labelledBy).
    void setLabelledBy(Handle button, Handle text);
    void toFront(Handle h);  // to the top of its parent
    void remove(Handle h);   // with everything in it; safe at any time
    void removeChildren(Handle group);

    // Frees removed objects. Called between callbacks, never inside one.
    void collect();

    [[nodiscard]] Placement placement(Handle h) const;  // world transform, ancestors applied
    [[nodiscard]] bool shown(Handle h) const;           // it and every ancestor visible, in the drawn tree

    // Visits every shown object bottom to top with its world transform.
    void draw(const std::function<void(const Node&, const Placement&)>& fn) const;
    // The same for the objects inside a shown group, as draw() will visit
    // them once the group's own opacity is 1 (a view fading in, as its
    // first frame after the fade draws it).
    void drawOpaque(Handle group, const std::function<void(const Node&, const Placement&)>& fn) const;
    // The same for the coming bottom's objects, as draw() would visit them
    // in a view at rest.
    void drawComing(const std::function<void(const Node&, const Placement&)>& fn) const;

    // The topmost enabled, shown button whose area holds the point, or empty.
    // While a modal group is shown, only buttons inside the topmost one count.
    [[nodiscard]] Handle hitTest(double x, double y) const;
    [[nodiscard]] bool contains(Handle button, double x, double y) const;
    [[nodiscard]] bool canTouch(Handle button) const;
    // The topmost shown modal group, or empty.
    [[nodiscard]] Handle topModal() const;
    // Whether h is ancestor or lies inside it.
    [[nodiscard]] bool isInside(Handle h, Handle ancestor) const;

    [[nodiscard]] bool changed() const { return changed_; }
    void clearChanged() { changed_ = false; }
    void markChanged() { dirty(); }
    // Counts every change, never cleared: a second reader of the stage (the
    // accessible mirror) knows whether anything changed since it looked.
    [[nodiscard]] std::uint64_t version() const { return version_; }
    [[nodiscard]] std::size_t liveCount() const { return live_; }

private:
    struct Slot {
        std::uint32_t generation = 1;
        std::unique_ptr<Node> node;
    };

    // The node of a live handle; unlike edit(), marks nothing changed.
    static Node* lookup(const std::vector<Slot>& slots, Handle h);
    Node* node(Handle h) { return lookup(slots_, h); }
    Handle make(NodeType type, Handle parent);
    void attach(Handle child, Handle parent);
    void detach(Node& n);
    void release(Handle h);
    void drawNode(const Node& n, const Placement& parent,
                  const std::function<void(const Node&, const Placement&)>& fn) const;
    void measure(Node& n);
    void fitPlate(const Node& text);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<std::unique_ptr<Node>> graveyard_;
    Handle root_, scenes_, overlays_, ahead_, coming_;
    TextMeasurer* measurer_ = nullptr;
    ImageResolver resolve_;
    std::unordered_map<std::string, std::string> resolved_;  // name and size -> file
    const std::string& resolveImage(const std::string& image, double w, double h);
    Filter mag_ = Filter::Nearest, min_ = Filter::Linear;
    bool changed_ = true;
    bool plates_ = false;
    std::uint64_t version_ = 0;
    void dirty() {
        changed_ = true;
        ++version_;
    }
    std::size_t live_ = 0;
};

}  // namespace engine
