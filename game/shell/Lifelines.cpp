/*
 * Ties each lifeline to its box name, its counter in the game state and its box pointer, so that
 * saveCount can write whichever one it is given by the same steps.
 */
#include "game/shell/Lifelines.hpp"

namespace kavessa {

const char* boxName(Lifeline l) {
    switch (l) {
        case Lifeline::Skip: return "skips";
        case Lifeline::Remove: return "removes";
        case Lifeline::Hint: return "hints";
    }
    return "";
}

int& count(Game& g, Lifeline l) {
    switch (l) {
        case Lifeline::Skip: return g.state.Skips;
        case Lifeline::Remove: return g.state.Removes;
        case Lifeline::Hint: break;
    }
    return g.state.Hints;
}

engine::Box*& box(Game& g, Lifeline l) {
    switch (l) {
        case Lifeline::Skip: return g.myData1;
        case Lifeline::Remove: return g.myData2;
        case Lifeline::Hint: break;
    }
    return g.myData3;
}

bool saveCount(Game& g, Lifeline l) {
    engine::Box* b = box(g, l);
    // With no box there is nothing to store into, and the caller gets false.
    if (!b) return false;
    b->store(boxName(l), count(g, l));
    return b->save();
}

}  // namespace kavessa
