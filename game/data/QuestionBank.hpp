#pragma once
// The fifty fixed questions. Built into the game: nothing reads a question
// file at run time and nothing changes a record.

#include <array>
#include <string_view>

namespace kavessa {

struct QuestionRecord {
    int number;                               // 1..50, also the scene's number
    std::string_view prompt;                  // wrapped on screen
    int promptSize;                           // font size of the prompt
    std::array<std::string_view, 4> answers;  // top to bottom
    std::array<int, 4> answerSizes;           // font size of each answer label
    int correctAnswer;                        // 1..4
    int removeAnswer;                         // 1..4, always a wrong answer
    std::string_view hintText;                // teaser shown by the Hint lifeline
    int hintOffset;                           // hint line at y = h / 4 + hintOffset
    std::string_view photo;                   // "lorvik1.jpg" .. "lorvik4.jpg"
};

inline constexpr int kQuestionCount = 50;

// Record n (1..50). Out-of-range numbers are a programming error.
const QuestionRecord& questionRecord(int number);

}  // namespace kavessa
