// The question bank's form rules, checked over all fifty records, and a check
// with the game's own font that every text fits where the screen draws it.

#include "game/data/QuestionBank.hpp"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavessa {
namespace {

// The bank, typed in again by hand so a slip in either copy shows: its
// numbers, the correct answer's label (each one checked against the fact
// sheet, so that labels swapped within a record show), and the prompt and
// hint texts.
struct Expected {
    // Font size of the prompt; the fit tests open the game font at this size.
    int promptSize;
    // Counted from 1, like removeAnswer, so code that indexes the answers takes 1 off.
    int correctAnswer;
    int removeAnswer;
    // One size per answer, in answer order, so a single long label can be made smaller while the
    // other three keep theirs.
    std::array<int, 4> answerSizes;
    // Added to h / 4 to place the hint line, so a larger value moves the hint further down from
    // the prompt.
    int hintOffset;
    // correct holds the label's words and not its position; together with correctAnswer it ties
    // the right text to the right button.
    std::string_view correct, prompt, hint;
};

// The sizes of nearly every record. Questions 35, 42 and 49 spell out their own, because they have
// smaller labels.
constexpr std::array<int, 4> k55{55, 55, 55, 55};

// Position gives the question number: entry 0 is question 1, and the numbers at the row ends are
// only for the reader. A row too many does not compile, but a row too few does, leaving the last
// entry with zeros and empty texts, so rows must be added and removed in step with kQuestionCount.
constexpr std::array<Expected, kQuestionCount> kExpected{{
    {75, 2, 1, k55, 100,  // 1
     "Lorvik", "What is Kavessa's family surname?", "Ends in a Norse bay..."},
    {75, 4, 1, k55, 100,  // 2
     "Saltmere", "In which harbour town was Kavessa born?", "Sea salt and a lake..."},
    {80, 1, 2, k55, 60,  // 3
     "1995", "Kavessa was born on 14 March in the year...", "Think of a high five..."},
    {75, 4, 3, k55, 20,  // 4
     "Ferry captain", "What job does her dad Anders do?", "He steers the car boat..."},
    {75, 3, 2, k55, 100,  // 5
     "Piano", "Which instrument does her mother Delphine teach?", "Eighty-eight keys..."},
    {75, 2, 3, k55, 20,  // 6
     "Drummer", "Her brother Tobias tours with her as the...", "He sticks with her..."},
    {75, 1, 4, k55, 60,  // 7
     "Elsie", "What is the name of Kavessa's younger sister?", "Two letters: L and C..."},
    {75, 4, 1, k55, 60,  // 8
     "Harbour Academy", "Which school did Kavessa attend in Saltmere?", "Where the ferries dock..."},
    {75, 3, 4, k55, 75,  // 9
     "Foghorn", "What was Kavessa's nickname in the school choir?", "Loud enough for ships..."},
    {75, 3, 2, k55, 60,  // 10
     "Accordion", "Which instrument did her grandfather Henrik teach her?", "Squeeze it to play it..."},
    {75, 1, 3, k55, 60,  // 11
     "The Saltmere ferry", "Where did a teenage Kavessa busk for tips?", "Dad was at the wheel..."},
    {75, 4, 2, k55, 60,  // 12
     "KayLo", "Under what name did she post cover songs online?", "Initials said aloud..."},
    {75, 4, 1, k55, 60,  // 13
     "Northbridge", "In which city did Kavessa wait tables before fame?", "A crossing up north..."},
    {75, 1, 3, k55, 100,  // 14
     "The Blue Lantern", "In which noodle bar was Kavessa discovered?", "A sad little light..."},
    {75, 3, 1, k55, 60,  // 15
     "Otis Raine", "Which producer spotted her at an open-mic night?", "Bring an umbrella..."},
    {75, 2, 1, k55, 100,  // 16
     "Tidepool Records", "Which label signed Kavessa first, in 2013?", "Rock pool at low tide..."},
    {75, 1, 3, k55, 100,  // 17
     "Fog Signal", "What was the title of Kavessa's debut single?", "What a foghorn does..."},
    {75, 2, 1, k55, 100,  // 18
     "Static", "Kavessa's 2013 debut EP was called Salt &...", "Crackles on the radio..."},
    {75, 4, 3, k55, 80,  // 19
     "Paper Lighthouse", "What is the title of Kavessa's first album, from 2014?", "Origami by the sea..."},
    {75, 3, 4, k55, 60,  // 20
     "Anchor Heart", "Which 2014 song was Kavessa's first top-ten hit?", "Keeps a ship in place..."},
    {75, 2, 3, k55, 100,  // 21
     "The Foghorn Tour", "What was Kavessa's first headlining tour called?", "Her old choir nickname..."},
    {75, 2, 4, k55, 100,  // 22
     "Halcyon Crown", "Which major label did Kavessa move to in 2016?", "Calm days, royal hat..."},
    {75, 3, 4, k55, 100,  // 23
     "Neon Undertow", "What is the title of Kavessa's second album, from 2016?", "Glowing, pulled under..."},
    {75, 1, 3, k55, 80,  // 24
     "Electric Tide", "Which song gave Kavessa her first number one, in 2016?", "The sea, plugged in..."},
    {75, 1, 3, k55, 100,  // 25
     "Paws Ashore", "Which animal rescue charity is Kavessa a patron of?", "Four feet on the beach..."},
    {75, 4, 1, k55, 100,  // 26
     "Best New Artist", "Which award did Kavessa win at the 2015 Meridian Music Awards?", "Fresh face of the year..."},
    {75, 3, 1, k55, 60,  // 27
     "2018", "In which year did Kavessa release her third album, Glasswing?", "Undertow plus two..."},
    {75, 2, 4, k55, 60,  // 28
     "Harbour General", "In which TV hospital drama did Kavessa make her acting debut?", "A port + an army rank..."},
    {75, 3, 2, k55, 100,  // 29
     "Ivy", "In Harbour General, Kavessa played a young nurse called...", "A climbing plant..."},
    {75, 4, 2, k55, 60,  // 30
     "Album of the Year", "Which Meridian award did Glasswing win in 2019?", "Top prize for an LP..."},
    {75, 2, 4, k55, 60,  // 31
     "7", "How many Meridian Music Awards has Kavessa won in all?", "A week of trophies..."},
    {75, 3, 2, k55, 100,  // 32
     "Pulse Weekly", "Which magazine gave Kavessa her first cover, in 2014?", "A heartbeat a week..."},
    {75, 1, 3, k55, 100,  // 33
     "Jaxon Vale", "Which rapper sings with Kavessa on Borrowed Thunder?", "J.V. on the mic..."},
    {75, 3, 1, k55, 100,  // 34
     "Kavessa Tide", "What is the name of Kavessa's own perfume?", "Ebbs and flows..."},
    {75,
     3,
     1,
     {55, 55, 45, 55},
     100,  // 35
     "The Lamp Keeper's Daughter",
     "Which nine-minute song closes the album Paper Lighthouse?",
     "A keeper's little girl..."},
    {75, 4, 3, k55, 60,  // 36
     "Under the Paper Moon", "In which 2020 film did Kavessa play her first lead role?", "Beneath a cut-out sky..."},
    {75, 4, 1, k55, 100,  // 37
     "Lighthouse", "Kavessa's first tattoo, on her left wrist, is a tiny...", "Keeps ships off rocks..."},
    {75, 2, 3, k55, 100,  // 38
     "Greyhound", "What breed is Biscuit, Kavessa's rescue dog?", "Fog colour + dog word..."},
    {75, 4, 1, k55, 65,  // 39
     "Admiral", "What is the name of Kavessa's Maine coon cat?", "The navy's top brass..."},
    {65, 3, 2, k55, 60,  // 40
     "Ginger tea", "Which drink does Kavessa always sip before a show to look after her voice?",
     "A spicy root, brewed..."},
    {75, 1, 3, k55, 100,  // 41
     "Foxglove Hollow", "In which animated film did Kavessa voice Juniper the fox?", "A fox's garden flower..."},
    {75,
     4,
     1,
     {45, 45, 45, 45},
     100,  // 42
     "The Orchard After Dark Tour",
     "What was the full name of Kavessa's 2022 tour?",
     "Open after sunset..."},
    {75, 2, 3, k55, 100,  // 43
     "The Lighthouse Fund", "Which charity did Kavessa found in 2017?", "A beam to guide kids..."},
    {75, 2, 4, k55, 100,  // 44
     "Music lessons", "What does The Lighthouse Fund give coastal children?", "Do, re, mi..."},
    {75, 4, 1, k55, 100,  // 45
     "Glint", "Which magazine named Kavessa its Woman of the Year in 2019?", "A small sparkle..."},
    {75, 3, 4, k55, 100,  // 46
     "Strideline", "Which sneaker brand makes Kavessa's KV-1 Lighthouse trainers?", "A long step + a row..."},
    {75, 1, 4, k55, 100,  // 47
     "Rafe Calloway", "Which actor did Kavessa date from 2016 to 2018?", "Rhymes with 'safe'..."},
    {75, 3, 2, k55, 100,  // 48
     "Jonah Wexley", "Which pastry chef did Kavessa marry in 2023?", "Swallowed by a whale..."},
    {65,
     4,
     3,
     {55, 55, 55, 40},
     100,  // 49
     "Waltz for Grandad's Accordion",
     "Which song on Wildfire Hymns did Kavessa write for her late grandfather Henrik?",
     "Recall his squeezebox..."},
    {65, 3, 2, k55, 100,  // 50
     "The Keepers", "Last one! What do Kavessa's fans call themselves?", "Finders..."},
}};

// The prompts that are unfinished statements rather than questions.
const std::set<int> kDottedPrompts{3, 6, 18, 29, 37};

// Lengths are counted in code points, not bytes.
int codePoints(std::string_view text) {
    int count = 0;
    // In UTF-8 every byte after a character's first has the form 10xxxxxx, which the mask turns
    // into 0x80. Those bytes add 0 and the others add 1, so an e with an acute accent, stored as
    // C3 A9, counts once.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

bool endsWith(std::string_view text, std::string_view tail) {
    // The size test has to come first: with a text shorter than the tail the subtraction would
    // wrap round to a huge position and substr would throw.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Every text is drawn as given: a tab or line break would show as garbage.
bool hasControlChar(std::string_view text) {
    // Taken as unsigned char because plain char may be signed: the bytes of an accented letter
    // would then be negative, fall below 0x20 and be reported as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

TEST(QuestionBank, RecordsCarryTheirNumberAndTheTablesValues) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        // The trace adds the question number to any failure below it. As the checks are EXPECT and
        // not ASSERT, the loop carries on, and one run lists each record that differs.
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        const Expected& e = kExpected[n - 1];
        EXPECT_EQ(r.number, n);
        EXPECT_EQ(r.promptSize, e.promptSize);
        EXPECT_EQ(r.correctAnswer, e.correctAnswer);
        EXPECT_EQ(r.removeAnswer, e.removeAnswer);
        EXPECT_EQ(r.answerSizes, e.answerSizes);
        EXPECT_EQ(r.hintOffset, e.hintOffset);
        // Follows the record's own number to its label. Question 1 has correctAnswer 2, so
        // answers[1] must read "Lorvik"; swapping two labels without changing the number fails
        // here although the numbers still agree.
        EXPECT_EQ(r.answers[r.correctAnswer - 1], e.correct) << "the right answer's label";
        EXPECT_EQ(r.prompt, e.prompt);
        EXPECT_EQ(r.hintText, e.hint);
    }
}

TEST(QuestionBank, PhotosCycleThroughTheFourShots) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        // Taking 1 off before the remainder and adding it back keeps the result in 1 to 4:
        // question 4 gives 4, question 5 gives 1 again and question 50 gives 2. The title and
        // success screens use lorvik5.jpg, which is outside this cycle.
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
        // The range checks alone would let both numbers name the same button, and the Remove
        // lifeline would then be set to the right answer.
        EXPECT_NE(r.removeAnswer, r.correctAnswer);
    }
}

TEST(QuestionBank, PromptsAreQuestionsExceptTheFiveUnfinishedOnes) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        EXPECT_GE(codePoints(r.prompt), 15) << r.prompt;
        // Counts characters only. Whether a prompt of this length fits on screen depends on its
        // letters and font size, which the QuestionBankFit tests measure.
        EXPECT_LE(codePoints(r.prompt), 83) << r.prompt;
        EXPECT_FALSE(hasControlChar(r.prompt)) << r.prompt;
        // A prompt has to match its own group: a new unfinished statement fails the question mark
        // check until its number is added to kDottedPrompts, and a listed one that is reworded as
        // a question fails until it is taken out.
        if (kDottedPrompts.contains(n)) {
            EXPECT_TRUE(endsWith(r.prompt, "...")) << r.prompt;
            // Rules out a finished question with dots added, which the check for "..." alone would
            // accept.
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
            // insert reports false in second when an equal text is already in the set. The views
            // compare by content and exactly, so two labels that differ only in a capital or a
            // space count as distinct.
            EXPECT_TRUE(seen.insert(a).second) << "repeated answer: " << a;
        }
    }
}

TEST(QuestionBank, HintsAreShortTeasers) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        // Three of the characters are the closing dots, so a minimum of 4 asks for at least one
        // more before them.
        EXPECT_GE(codePoints(r.hintText), 4) << r.hintText;
        EXPECT_LE(codePoints(r.hintText), 25) << r.hintText;
        EXPECT_TRUE(endsWith(r.hintText, "...")) << r.hintText;
        EXPECT_FALSE(hasControlChar(r.hintText)) << r.hintText;
    }
}

TEST(QuestionBankDeathTest, NumbersOutsideTheBankStop) {
    // Stopped on purpose, naming the number: not a crash reading past the table.
    EXPECT_EXIT(questionRecord(0), ::testing::KilledBySignal(SIGABRT), "no question 0: the bank holds 1 to 50");
    // Each EXPECT_EXIT runs its call in a child process, so the abort does not end the test run,
    // and looks for the pattern in what the child wrote to stderr. This one stops at the colon, so
    // it holds whatever range the rest of the message names.
    EXPECT_EXIT(questionRecord(kQuestionCount + 1), ::testing::KilledBySignal(SIGABRT), "no question 51:");
}

// Widths measured with the font the game ships, at the sizes it draws with.
class QuestionBankFit : public ::testing::Test {
protected:
    static constexpr int kAnswerLimit = 640;  // 700-wide button, some margin
    static constexpr int kHintLimit = 760;
    static constexpr int kHintSize = 40;
    // Both the width at which wrap breaks lines and the limit each finished line is checked
    // against.
    static constexpr int kWrapWidth = 800;
    static constexpr int kMaxPromptLines = 4;

    // A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override { ASSERT_EQ(TTF_Init(), 0) << "TTF_Init failed: " << TTF_GetError(); }

    void TearDown() override {
        fonts_.clear();  // close every font before FreeType goes
        // Asks first because TearDown also follows a SetUp in which TTF_Init failed, when there is
        // nothing to quit.
        if (TTF_WasInit()) TTF_Quit();
    }

    // Null, with a failure recorded, when the font cannot be opened.
    TTF_Font* font(int size) {
        // Each size is opened once per test and then reused, since the loops ask for the same few
        // sizes over and over. The map owns the font: callers must not close the pointer or keep
        // it past TearDown.
        auto it = fonts_.find(size);
        if (it != fonts_.end()) return it->second.get();
        TTF_Font* f = TTF_OpenFont(kPath, size);
        if (f == nullptr) {
            // ASSERT macros return without a value, so they cannot be used in a function that
            // returns a pointer. The failure is recorded here, and callers stop with their own
            // ASSERT_NE on the null.
            ADD_FAILURE() << "cannot open the game font " << kPath << ": " << TTF_GetError();
            return nullptr;
        }
        fonts_.emplace(size, FontPtr(f, &TTF_CloseFont));
        return f;
    }

    static int width(TTF_Font* f, std::string_view text) {
        // A string_view need not end in a zero byte, which the C call relies on to find the end of
        // the text, so the text is copied into a string first.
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
            // Steps over the space. After the last word end is text.size(), so start passes the
            // size and the loop ends.
            start = end + 1;
            // Two spaces in a row, or one at the start, give an empty word; skipping it keeps
            // extra spaces out of the measured line.
            if (word.empty()) continue;
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The first word of a line is taken without measuring. A word wider than the limit
            // therefore gets a line to itself instead of pushing out an empty one, and the caller
            // has to check line widths to notice it.
            if (line.empty() || width(f, candidate) <= limit) {
                line = candidate;
            } else {
                lines.push_back(line);
                line = word;
            }
        }
        // The loop stores a line only when the next word does not fit, so the last line is still
        // waiting here. A text with no words gives no lines at all.
        if (!line.empty()) lines.push_back(line);
        return lines;
    }

private:
    // KAVESSA_FONT_DIR has to be defined as a string literal when this is built, because it is
    // joined to the file name at compile time.
    static constexpr const char* kPath = KAVESSA_FONT_DIR "/ComicNeue-Bold.otf";
    using FontPtr = std::unique_ptr<TTF_Font, decltype(&TTF_CloseFont)>;
    // Keyed by font size. Entries go in by emplace, as a FontPtr cannot be made without its
    // closing function, which operator[] would need to do.
    std::map<int, FontPtr> fonts_;
};

TEST_F(QuestionBankFit, AnswerLabelsFitTheirButtons) {
    for (int n = 1; n <= kQuestionCount; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const QuestionRecord& r = questionRecord(n);
        for (int k = 0; k < 4; ++k) {
            // Looked up per answer because sizes can differ within a record: in question 49 the
            // first three labels are measured at 55 and the fourth at 40.
            TTF_Font* f = font(r.answerSizes[k]);
            ASSERT_NE(f, nullptr);
            EXPECT_LE(width(f, r.answers[k]), kAnswerLimit) << r.answers[k];
        }
    }
}

TEST_F(QuestionBankFit, HintsFitOnOneLine) {
    // One font serves the whole loop, since hints share a single size while prompts and answers
    // carry theirs in the record.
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
        // The line count alone would not catch a word wider than the limit, because wrap gives it
        // a line of its own without complaint.
        for (const auto& line : lines) EXPECT_LE(width(f, line), kWrapWidth) << "a word too wide to wrap: " << line;
    }
}

TEST_F(QuestionBankFit, PromptClearsTheHintLineOnTheShortestScreen) {
    // The prompt is centred at h / 6 and the hint line at h / 4 + hintOffset;
    // the gap between them is smallest on the shortest screen, h = 1200.
    constexpr double h = 1200;
    // Opening the prompt sizes later leaves this pointer good: a map does not move its entries
    // when others are added.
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
        // The block is centred on h / 6, which is 200 here, so half its height lies below that. A
        // block 150 high would end at 275.
        const double promptBottom = h / 6 + block / 2;
        // SDL_ttf gives the descent as a negative number, so subtracting it adds the part below
        // the baseline. With h / 4 at 300 and an offset of 20, a hint 50 high would start at 295.
        // Dividing by 2.0 keeps the half when the height is odd.
        const double hintTop = h / 4 + r.hintOffset - (TTF_FontAscent(hint) - TTF_FontDescent(hint)) / 2.0;
        // The centres are h / 12 plus hintOffset apart, and h / 12 is 100 at this height. When
        // this fails, a larger hintOffset, a smaller promptSize or a prompt with fewer lines gives
        // the room back.
        EXPECT_LE(promptBottom, hintTop) << r.prompt << " (" << lines.size() << " lines) over \"" << r.hintText << "\"";
    }
}

}  // namespace
}  // namespace kavessa
