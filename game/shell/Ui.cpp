/*
 * Builds the named texts, pictures, buttons and panels that screens use, and the modal group and
 * body that dialogs share. Each builder has the stage make the object, reaches it again through
 * edit to set its name and any fill or opacity, and returns the handle. A dialog takes its group
 * from modalGroup and hands it to dialogBody, while touch handlers pass their phase to released
 * and act when it returns true.
 */
#include "game/shell/Ui.hpp"

#include "game/shell/Game.hpp"

namespace kavessa::ui {

engine::Handle text(Game& g, engine::Handle parent, const std::string& name, const std::string& s, double size,
                    double x, double y, engine::Color color, std::optional<double> wrap, const std::string& font) {
    engine::Handle h = g.stage.newText(parent, {s, font, size, x, y, color, wrap});
    g.stage.edit(h)->name = name;
    return h;
}

engine::Handle image(Game& g, engine::Handle parent, const std::string& name, const std::string& file, double cx,
                     double cy, double w, double h, double opacity) {
    engine::Handle i = g.stage.newImage(parent, file, cx, cy, w, h);
    auto* n = g.stage.edit(i);
    n->name = name;
    n->opacity = opacity;
    return i;
}

engine::Handle button(Game& g, engine::Handle parent, const std::string& name, const std::string& file, double left,
                      double top, double w, double h, engine::TouchHandler onTouch) {
    engine::Handle b = g.stage.newButton(parent, file, left, top, w, h, std::move(onTouch));
    g.stage.edit(b)->name = name;
    return b;
}

// Press and release arrive as separate calls: the click sounds on the first, the caller acts on
// the second. An empty grow handle skips edit, and the growth multiplies the present scale, so 1
// becomes 1.2, with nothing here to shrink it back.
bool released(Game& g, engine::Phase phase, engine::Handle grow) {
    if (phase == engine::Phase::Began) {
        g.svc.audio.play(g.click, {});
        if (auto* n = grow ? g.stage.edit(grow) : nullptr) {
            n->scaleX *= 1.2;
            n->scaleY *= 1.2;
        }
    }
    return phase == engine::Phase::Ended;
}

engine::Handle panel(Game& g, engine::Handle parent, const std::string& name, double cx, double cy, double w, double h,
                     double opacity) {
    engine::Handle p = g.stage.newRoundedRect(parent, cx, cy, w, h, 25);
    auto* n = g.stage.edit(p);
    n->name = name;
    n->fill = kBlack;
    n->opacity = opacity;
    return p;
}

engine::Handle modalGroup(Game& g, const std::string& name) {
    engine::Handle group = g.stage.newGroup();
    auto* n = g.stage.edit(group);
    n->name = name;
    n->modal = true;
    return group;
}

void dialogBody(Game& g, engine::Handle group, const std::string& message, double wrap,
                const std::vector<DialogButton>& buttons) {
    text(g, group, "message", message, 62, g.w / 2, g.h / 3.5, kGreen, wrap);
    for (const auto& b : buttons) {
        engine::Handle face = button(g, group, b.name, "template.png", g.w / 2 - 200, b.top, 400, 120, b.onTouch);
        // The face starts at g.w / 2 - 200 and is 400 x 120, so its middle is g.w / 2, b.top + 60,
        // which is where the label is centred.
        g.stage.setLabelledBy(face, text(g, group, b.name + "Text", b.label, 75, g.w / 2, b.top + 60, b.color));
    }
}

}  // namespace kavessa::ui
