/*
 * Breaks text in two steps: breakLines() cuts it at newlines, then fills lines with the words from
 * splitWords(), asking the caller's width() about the whole line so far. One space between words
 * is dropped by splitWords() and put back by breakLines(), so the two must change together.
 */
#include "engine/display/LineBreak.hpp"

namespace engine {

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;  // the extra spaces before a word, then the word
    for (char c : s) {
        const bool inWord = cur.find_first_not_of(' ') != std::string::npos;
        // In "Zero!  Start" the first space ends "Zero!" and is dropped; the second opens the next
        // word, " Start".
        if (c == ' ' && inWord) {
            out.push_back(cur);
            cur.clear();
        } else if (c != ' ' || !out.empty()) {
            cur += c;  // spaces before the first word are dropped
        }
    }
    if (cur.find_first_not_of(' ') != std::string::npos) out.push_back(cur);
    return out;
}

std::vector<std::string> breakLines(const std::string& text, std::optional<double> wrap,
                                    const std::function<double(const std::string&)>& width) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t nl = text.find('\n', pos);
        std::string para = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!wrap) {
            out.push_back(para);
        } else {
            std::string cur;
            for (const auto& word : splitWords(para)) {
                // splitWords() returns no word made of spaces only, so the search always finds a
                // character.
                const std::string bare = word.substr(word.find_first_not_of(' '));
                std::string trial = cur.empty() ? bare : cur + " " + word;
                // The first word of a line is taken unmeasured; otherwise an overlong one would
                // push an empty line before itself.
                if (!cur.empty() && width(trial) > *wrap) {
                    out.push_back(cur);
                    cur = bare;  // a new line starts at the word, not at its spaces
                } else {
                    cur = trial;
                }
            }
            // Pushed even when empty, so a blank paragraph keeps its line: "a\n\nb" gives three.
            out.push_back(cur);
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return out;
}

}  // namespace engine
