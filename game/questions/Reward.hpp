#pragma once
// The out-of-lifelines dialog module, loaded once at start-up. Its dialog
// is a group above every scene, removed only by its own two buttons.

#include "engine/display/Handle.hpp"
#include "engine/display/Node.hpp"

namespace kavessa {

struct Game;

class Reward {
public:
    explicit Reward(Game& g) : g_(g) {}

    // Opens the dialog over the question on screen and returns at once.
    void pay();
    void buy(engine::Phase phase);     // Play's touch handler
    void player();                     // the Play action
    void cancel(engine::Phase phase);  // Cancel's touch handler
    [[nodiscard]] bool isOpen() const;

private:
    void close();
    Game& g_;
    engine::Handle dialogGroup;
};

}  // namespace kavessa
