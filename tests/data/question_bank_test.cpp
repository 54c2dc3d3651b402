// The question bank's form rules, checked over all fifty records, and a check
// with the game's own font that every text fits where the screen draws it.

#include "game/data/QuestionBank.hpp"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavessa {
namespace {

// The bank's numbers, typed in again by hand so a slip in either copy shows.
struct Expected {
    int promptSize;
    int correctAnswer;
    int removeAnswer;
    std::array<int, 4> answerSizes;
    int hintOffset;
};

constexpr std::array<int, 4> k55{55, 55, 55, 55};

constexpr std::array<Expected, kQuestionCount> kExpected{{
    {75, 2, 1, k55, 100},  // 1
    {75, 4, 1, k55, 100},
    {80, 1, 2, k55, 60},
    {75, 4, 3, k55, 20},
    {75, 3, 2, k55, 100},  // 5
    {75, 2, 3, k55, 20},
    {75, 1, 4, k55, 60},
    {75, 4, 1, k55, 60},
    {75, 3, 4, k55, 75},
    {75, 3, 2, k55, 60},  // 10
    {75, 1, 3, k55, 60},
    {75, 4, 2, k55, 60},
    {75, 4, 1, k55, 60},
    {75, 1, 3, k55, 100},
    {75, 3, 1, k55, 60},  // 15
    {75, 2, 1, k55, 100},
    {75, 1, 3, k55, 100},
    {75, 2, 1, k55, 100},
    {75, 4, 3, k55, 80},
    {75, 3, 4, k55, 60},  // 20
    {75, 2, 3, k55, 100},
    {75, 2, 4, k55, 100},
    {75, 3, 4, k55, 100},
    {75, 1, 3, k55, 80},
    {75, 1, 3, k55, 100},  // 25
    {75, 4, 1, k55, 100},
    {75, 3, 1, k55, 60},
    {75, 2, 4, k55, 60},
    {75, 3, 2, k55, 100},
    {75, 4, 2, k55, 60},  // 30
    {75, 2, 4, k55, 60},
    {75, 3, 2, k55, 100},
    {75, 1, 3, k55, 100},
    {75, 3, 1, k55, 100},
    {75, 3, 1, {55, 55, 45, 55}, 100},  // 35
    {75, 4, 3, k55, 60},
    {75, 4, 1, k55, 100},
    {75, 2, 3, k55, 100},
    {75, 4, 1, k55, 65},
    {65, 3, 2, k55, 60},  // 40
    {75, 1, 3, k55, 100},
    {75, 4, 1, {45, 45, 45, 45}, 100},
    {75, 2, 3, k55, 100},
    {75, 2, 4, k55, 100},
    {75, 4, 1, k55, 100},  // 45
    {75, 3, 4, k55, 100},
    {75, 1, 4, k55, 100},
    {75, 3, 2, k55, 100},
    {65, 4, 3, {55, 55, 55, 40}, 100},
    {65, 3, 2, k55, 100},  // 50
}};

// The prompts that are unfinished statements rather than questions.
const std::set<int> kDottedPrompts{3, 6, 18, 29, 37};

// Lengths are counted in code points, not bytes.
int codePoints(std::string_view text) {
    int count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Every text is drawn as given: a tab or line break would show as garbage.
bool hasControlChar(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

TEST(QuestionBank, RecordsCarryTheirNumberAndTheTablesValues) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        const Expected& e = kExpected[n - 1];
        EXPECT_EQ(r.number, n);
        EXPECT_EQ(r.promptSize, e.promptSize);
        EXPECT_EQ(r.correctAnswer, e.correctAnswer);
        EXPECT_EQ(r.removeAnswer, e.removeAnswer);
        EXPECT_EQ(r.answerSizes, e.answerSizes);
        EXPECT_EQ(r.hintOffset, e.hintOffset);
    }
}

TEST(QuestionBank, PhotosCycleThroughTheFourShots) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        EXPECT_EQ(r.photo, "lorvik" + std::to_string((n - 1) % 4 + 1) + ".jpg");
    }
}

TEST(QuestionBank, RemoveAlwaysTakesAWrongAnswer) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        EXPECT_GE(r.correctAnswer, 1);
        EXPECT_LE(r.correctAnswer, 4);
        EXPECT_GE(r.removeAnswer, 1);
        EXPECT_LE(r.removeAnswer, 4);
        EXPECT_NE(r.removeAnswer, r.correctAnswer);
    }
}

TEST(QuestionBank, PromptsAreQuestionsExceptTheFiveUnfinishedOnes) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        EXPECT_GE(codePoints(r.prompt), 15) << r.prompt;
        EXPECT_LE(codePoints(r.prompt), 83) << r.prompt;
        EXPECT_FALSE(hasControlChar(r.prompt)) << r.prompt;
        if (kDottedPrompts.contains(n)) {
            EXPECT_TRUE(endsWith(r.prompt, "...")) << r.prompt;
            EXPECT_FALSE(endsWith(r.prompt, "?...")) << r.prompt;
        } else {
            EXPECT_TRUE(endsWith(r.prompt, "?")) << r.prompt;
        }
    }
}

TEST(QuestionBank, AnswersAreFourDistinctShortLabels) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        std::set<std::string_view> seen;
        for (std::string_view a : r.answers) {
            EXPECT_GE(codePoints(a), 1);
            EXPECT_LE(codePoints(a), 35) << a;
            EXPECT_FALSE(hasControlChar(a)) << a;
            EXPECT_TRUE(seen.insert(a).second) << "repeated answer: " << a;
        }
    }
}

TEST(QuestionBank, HintsAreShortTeasers) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        EXPECT_GE(codePoints(r.hintText), 4) << r.hintText;
        EXPECT_LE(codePoints(r.hintText), 25) << r.hintText;
        EXPECT_TRUE(endsWith(r.hintText, "...")) << r.hintText;
        EXPECT_FALSE(hasControlChar(r.hintText)) << r.hintText;
    }
}

TEST(QuestionBankDeathTest, NumbersOutsideTheBankStop) {
    EXPECT_DEATH(questionRecord(0), "");
    EXPECT_DEATH(questionRecord(kQuestionCount + 1), "");
}

// Widths measured with the font the game ships, at the sizes it draws with.
class QuestionBankFit : public ::testing::Test {
protected:
    static constexpr int kAnswerLimit = 640;  // 700-wide button, some margin
    static constexpr int kHintLimit = 760;
    static constexpr int kHintSize = 40;
    static constexpr int kWrapWidth = 800;
    static constexpr int kMaxPromptLines = 4;

    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0) << "TTF_Init failed: " << TTF_GetError();
    }

    void TearDown() override {
        fonts_.clear();  // close every font before FreeType goes
        if (TTF_WasInit()) TTF_Quit();
    }

    // Null, with a failure recorded, when the font cannot be opened.
    TTF_Font* font(int size) {
        auto it = fonts_.find(size);
        if (it != fonts_.end()) return it->second.get();
        TTF_Font* f = TTF_OpenFont(kPath, size);
        if (f == nullptr) {
            ADD_FAILURE() << "cannot open the game font " << kPath << ": " << TTF_GetError();
            return nullptr;
        }
        fonts_.emplace(size, FontPtr(f, &TTF_CloseFont));
        return f;
    }

    static int width(TTF_Font* f, std::string_view text) {
        const std::string s(text);
        int w = 0;
        int h = 0;
        EXPECT_EQ(TTF_SizeUTF8(f, s.c_str(), &w, &h), 0) << TTF_GetError();
        return w;
    }

    // Greedy word wrap, as the prompt is laid out on screen.
    static std::vector<std::string> wrap(TTF_Font* f, std::string_view text, int limit) {
        std::vector<std::string> lines;
        std::string line;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string word(text.substr(start, end - start));
            start = end + 1;
            if (word.empty()) continue;
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (line.empty() || width(f, candidate) <= limit) {
                line = candidate;
            } else {
                lines.push_back(line);
                line = word;
            }
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    }

private:
    static constexpr const char* kPath = KAVESSA_FONT_DIR "/ComicNeue-Bold.otf";
    using FontPtr = std::unique_ptr<TTF_Font, decltype(&TTF_CloseFont)>;
    std::map<int, FontPtr> fonts_;
};

TEST_F(QuestionBankFit, AnswerLabelsFitTheirButtons) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        for (int k = 0; k < 4; ++k) {
            TTF_Font* f = font(r.answerSizes[k]);
            ASSERT_NE(f, nullptr);
            EXPECT_LE(width(f, r.answers[k]), kAnswerLimit) << r.answers[k];
        }
    }
}

TEST_F(QuestionBankFit, HintsFitOnOneLine) {
    TTF_Font* f = font(kHintSize);
    ASSERT_NE(f, nullptr);
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        EXPECT_LE(width(f, r.hintText), kHintLimit) << r.hintText;
    }
}

TEST_F(QuestionBankFit, PromptsWrapToAtMostFourLines) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        TTF_Font* f = font(r.promptSize);
        ASSERT_NE(f, nullptr);
        const auto lines = wrap(f, r.prompt, kWrapWidth);
        EXPECT_LE(lines.size(), size_t{kMaxPromptLines}) << r.prompt;
        for (const auto& line : lines)
            EXPECT_LE(width(f, line), kWrapWidth) << "a word too wide to wrap: " << line;
    }
}

TEST_F(QuestionBankFit, PromptClearsTheHintLineOnTheShortestScreen) {
    // The prompt is centred at h / 6 and the hint line at h / 4 + hintOffset;
    // the gap between them is smallest on the shortest screen, h = 1200.
    constexpr double h = 1200;
    TTF_Font* hint = font(kHintSize);
    ASSERT_NE(hint, nullptr);
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        TTF_Font* f = font(r.promptSize);
        ASSERT_NE(f, nullptr);
        const auto lines = wrap(f, r.prompt, kWrapWidth);
        // Ink reaches from the first line's ascent to the last line's descent.
        const double block = (lines.size() - 1) * TTF_FontLineSkip(f) + TTF_FontAscent(f) - TTF_FontDescent(f);
        const double promptBottom = h / 6 + block / 2;
        const double hintTop = h / 4 + r.hintOffset - (TTF_FontAscent(hint) - TTF_FontDescent(hint)) / 2.0;
        EXPECT_LE(promptBottom, hintTop) << r.prompt << " (" << lines.size() << " lines) over \"" << r.hintText
                                         << "\"";
    }
}

}  // namespace
}  // namespace kavessa
