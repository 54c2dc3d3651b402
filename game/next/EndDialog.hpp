#pragma once
// The thank-you dialog after question fifty, above every scene.

#include "engine/display/Handle.hpp"
#include "engine/display/Node.hpp"

namespace kavessa {

struct Game;

class EndDialog {
public:
    explicit EndDialog(Game& g) : g_(g) {}
    void open();
    void video_play(engine::Phase phase);
    void video_cancel(engine::Phase phase);
    [[nodiscard]] bool isOpen() const;

private:
    bool close();
    Game& g_;
    engine::Handle reward_group;
};

}  // namespace kavessa
