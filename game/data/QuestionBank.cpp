/*
 * Keeps the quiz as a table of constants and hands out one record by its 1-based number. The
 * lookup goes by a record's place in the table and not by its number field, so the record numbered
 * n must stand n-th. The assert under the table compares only the number of records with
 * kQuestionCount; order and contents are left to whoever edits it. Answer choices count from 1
 * while the answers array counts from 0, and correctAnswer and removeAnswer must differ in a
 * record, or the Remove lifeline would take the right answer away.
 */
#include "game/data/QuestionBank.hpp"

#include <cstdio>
#include <cstdlib>
#include <iterator>

// Every answer here comes from game/data/kavessa-facts.md; change a fact there
// first so no two questions ever disagree.

namespace kavessa {
namespace {

// Field order: number, prompt, promptSize, answers, answerSizes,
// correctAnswer, removeAnswer, hintText, hintOffset, photo.
// One record a paragraph, laid out by hand.
// clang-format off
constexpr QuestionRecord kBank[] = {
    // Birthplace and family.
    {1, "What is Kavessa's family surname?", 75,
     {"Lindqvist", "Lorvik", "Lorenz", "Lovell"}, {55, 55, 55, 55},
     2, 1, "Ends in a Norse bay...", 100, "lorvik1.jpg"},
    {2, "In which harbour town was Kavessa born?", 75,
     {"Fenwick Reach", "Coldharbour", "Eastmoor", "Saltmere"}, {55, 55, 55, 55},
     4, 1, "Sea salt and a lake...", 100, "lorvik2.jpg"},
    {3, "Kavessa was born on 14 March in the year...", 80,
     {"1995", "1993", "1996", "1997"}, {55, 55, 55, 55},
     1, 2, "Think of a high five...", 60, "lorvik3.jpg"},
    {4, "What job does her dad Anders do?", 75,
     {"Lighthouse keeper", "Fisherman", "Harbour pilot", "Ferry captain"}, {55, 55, 55, 55},
     4, 3, "He steers the car boat...", 20, "lorvik4.jpg"},
    {5, "Which instrument does her mother Delphine teach?", 75,
     {"Violin", "Cello", "Piano", "Harp"}, {55, 55, 55, 55},
     3, 2, "Eighty-eight keys...", 100, "lorvik1.jpg"},
    {6, "Her brother Tobias tours with her as the...", 75,
     {"Guitarist", "Drummer", "Bassist", "Keyboardist"}, {55, 55, 55, 55},
     2, 3, "He sticks with her...", 20, "lorvik2.jpg"},
    {7, "What is the name of Kavessa's younger sister?", 75,
     {"Elsie", "Edie", "Ellen", "Effie"}, {55, 55, 55, 55},
     1, 4, "Two letters: L and C...", 60, "lorvik3.jpg"},

    // School years.
    {8, "Which school did Kavessa attend in Saltmere?", 75,
     {"Northbridge Grammar", "St Brigid's College", "Fenwick High", "Harbour Academy"},
     {55, 55, 55, 55},
     4, 1, "Where the ferries dock...", 60, "lorvik4.jpg"},
    {9, "What was Kavessa's nickname in the school choir?", 75,
     {"Songbird", "Nightingale", "Foghorn", "Little Bell"}, {55, 55, 55, 55},
     3, 4, "Loud enough for ships...", 75, "lorvik1.jpg"},
    {10, "Which instrument did her grandfather Henrik teach her?", 75,
     {"Banjo", "Fiddle", "Accordion", "Mandolin"}, {55, 55, 55, 55},
     3, 2, "Squeeze it to play it...", 60, "lorvik2.jpg"},

    // Early career and first label.
    {11, "Where did a teenage Kavessa busk for tips?", 75,
     {"The Saltmere ferry", "The train station", "The town market", "The old pier"},
     {55, 55, 55, 55},
     1, 3, "Dad was at the wheel...", 60, "lorvik3.jpg"},
    {12, "Under what name did she post cover songs online?", 75,
     {"KavSings", "SaltGirl", "Mara Tide", "KayLo"}, {55, 55, 55, 55},
     4, 2, "Initials said aloud...", 60, "lorvik4.jpg"},
    {13, "In which city did Kavessa wait tables before fame?", 75,
     {"Port Ellis", "Carrowmore", "Westhaven", "Northbridge"}, {55, 55, 55, 55},
     4, 1, "A crossing up north...", 60, "lorvik1.jpg"},
    {14, "In which noodle bar was Kavessa discovered?", 75,
     {"The Blue Lantern", "The Red Kettle", "Golden Chopstick", "Jade Garden"},
     {55, 55, 55, 55},
     1, 3, "A sad little light...", 100, "lorvik2.jpg"},
    {15, "Which producer spotted her at an open-mic night?", 75,
     {"Marcus Bell", "Leon Hart", "Otis Raine", "Felix Crane"}, {55, 55, 55, 55},
     3, 1, "Bring an umbrella...", 60, "lorvik3.jpg"},
    {16, "Which label signed Kavessa first, in 2013?", 75,
     {"Harbourlight Music", "Tidepool Records", "Anchor Lane", "Driftwood Sound"},
     {55, 55, 55, 55},
     2, 1, "Rock pool at low tide...", 100, "lorvik4.jpg"},
    {17, "What was the title of Kavessa's debut single?", 75,
     {"Fog Signal", "Lamp Light", "Siren Song", "Harbour Wall"}, {55, 55, 55, 55},
     1, 3, "What a foghorn does...", 100, "lorvik1.jpg"},
    {18, "Kavessa's 2013 debut EP was called Salt &...", 75,
     {"Stone", "Static", "Silver", "Smoke"}, {55, 55, 55, 55},
     2, 1, "Crackles on the radio...", 100, "lorvik2.jpg"},

    // Albums, singles and tours.
    {19, "What is the title of Kavessa's first album, from 2014?", 75,
     {"Harbour Lights", "Glass Ocean", "Lantern Season", "Paper Lighthouse"},
     {55, 55, 55, 55},
     4, 3, "Origami by the sea...", 80, "lorvik3.jpg"},
    {20, "Which 2014 song was Kavessa's first top-ten hit?", 75,
     {"Tidal Kiss", "Lifeboat", "Anchor Heart", "Deep Water"}, {55, 55, 55, 55},
     3, 4, "Keeps a ship in place...", 60, "lorvik4.jpg"},
    {21, "What was Kavessa's first headlining tour called?", 75,
     {"The Lantern Tour", "The Foghorn Tour", "The Saltwater Tour", "The Harbour Tour"},
     {55, 55, 55, 55},
     2, 3, "Her old choir nickname...", 100, "lorvik1.jpg"},
    {22, "Which major label did Kavessa move to in 2016?", 75,
     {"Sovereign Sound", "Halcyon Crown", "Regal Records", "Goldleaf Music"},
     {55, 55, 55, 55},
     2, 4, "Calm days, royal hat...", 100, "lorvik2.jpg"},
    {23, "What is the title of Kavessa's second album, from 2016?", 75,
     {"Chrome Riptide", "Velvet Current", "Neon Undertow", "Static Shoreline"},
     {55, 55, 55, 55},
     3, 4, "Glowing, pulled under...", 100, "lorvik3.jpg"},
    {24, "Which song gave Kavessa her first number one, in 2016?", 75,
     {"Electric Tide", "Neon Heartbeat", "Midnight Signal", "Golden Hour"},
     {55, 55, 55, 55},
     1, 3, "The sea, plugged in...", 80, "lorvik4.jpg"},

    // Charity, awards, film and television.
    {25, "Which animal rescue charity is Kavessa a patron of?", 75,
     {"Paws Ashore", "Tails at Sea", "Safe Harbour Pets", "Second Chance Paws"},
     {55, 55, 55, 55},
     1, 3, "Four feet on the beach...", 100, "lorvik1.jpg"},
    {26, "Which award did Kavessa win at the 2015 Meridian Music Awards?", 75,
     {"Best Live Act", "Best Video", "Song of the Year", "Best New Artist"},
     {55, 55, 55, 55},
     4, 1, "Fresh face of the year...", 100, "lorvik2.jpg"},
    {27, "In which year did Kavessa release her third album, Glasswing?", 75,
     {"2017", "2019", "2018", "2020"}, {55, 55, 55, 55},
     3, 1, "Undertow plus two...", 60, "lorvik3.jpg"},
    {28, "In which TV hospital drama did Kavessa make her acting debut?", 75,
     {"Mercy Bay", "Harbour General", "Ward Nine", "St Agnes"}, {55, 55, 55, 55},
     2, 4, "A port + an army rank...", 60, "lorvik4.jpg"},
    {29, "In Harbour General, Kavessa played a young nurse called...", 75,
     {"Iris", "Isla", "Ivy", "Ida"}, {55, 55, 55, 55},
     3, 2, "A climbing plant...", 100, "lorvik1.jpg"},
    {30, "Which Meridian award did Glasswing win in 2019?", 75,
     {"Best Pop Vocal", "Best Artwork", "Best Production", "Album of the Year"},
     {55, 55, 55, 55},
     4, 2, "Top prize for an LP...", 60, "lorvik2.jpg"},
    {31, "How many Meridian Music Awards has Kavessa won in all?", 75,
     {"5", "7", "9", "11"}, {55, 55, 55, 55},
     2, 4, "A week of trophies...", 60, "lorvik3.jpg"},

    // Brands, magazines and more music.
    {32, "Which magazine gave Kavessa her first cover, in 2014?", 75,
     {"Glint", "Stellar", "Pulse Weekly", "Vantage"}, {55, 55, 55, 55},
     3, 2, "A heartbeat a week...", 100, "lorvik4.jpg"},
    {33, "Which rapper sings with Kavessa on Borrowed Thunder?", 75,
     {"Jaxon Vale", "Dex Marlow", "Kid Sterling", "Ronan Blaze"}, {55, 55, 55, 55},
     1, 3, "J.V. on the mic...", 100, "lorvik1.jpg"},
    {34, "What is the name of Kavessa's own perfume?", 75,
     {"Salt Bloom", "Neon Musk", "Kavessa Tide", "Lorvik Noir"}, {55, 55, 55, 55},
     3, 1, "Ebbs and flows...", 100, "lorvik2.jpg"},
    // The one long label gets the smaller size so it stays on its button.
    {35, "Which nine-minute song closes the album Paper Lighthouse?", 75,
     {"Low Tide Hymn", "Ferry Song", "The Lamp Keeper's Daughter", "Northbound Nights"},
     {55, 55, 45, 55},
     3, 1, "A keeper's little girl...", 100, "lorvik3.jpg"},
    {36, "In which 2020 film did Kavessa play her first lead role?", 75,
     {"Paper Hearts", "The Quiet Harbour", "Moonlit Crossing", "Under the Paper Moon"},
     {55, 55, 55, 55},
     4, 3, "Beneath a cut-out sky...", 60, "lorvik4.jpg"},

    // Personal facts.
    {37, "Kavessa's first tattoo, on her left wrist, is a tiny...", 75,
     {"Anchor", "Swallow", "Compass", "Lighthouse"}, {55, 55, 55, 55},
     4, 1, "Keeps ships off rocks...", 100, "lorvik1.jpg"},
    {38, "What breed is Biscuit, Kavessa's rescue dog?", 75,
     {"Whippet", "Greyhound", "Labrador", "Beagle"}, {55, 55, 55, 55},
     2, 3, "Fog colour + dog word...", 100, "lorvik2.jpg"},
    {39, "What is the name of Kavessa's Maine coon cat?", 75,
     {"Captain", "Skipper", "Commodore", "Admiral"}, {55, 55, 55, 55},
     4, 1, "The navy's top brass...", 65, "lorvik3.jpg"},
    // The longest prompt, set smaller to stay within four lines.
    {40, "Which drink does Kavessa always sip before a show to look after her voice?", 65,
     {"Honey water", "Green tea", "Ginger tea", "Hot lemon"}, {55, 55, 55, 55},
     3, 2, "A spicy root, brewed...", 60, "lorvik4.jpg"},
    {41, "In which animated film did Kavessa voice Juniper the fox?", 75,
     {"Foxglove Hollow", "Amber Woods", "The Burrow", "Russet Lane"}, {55, 55, 55, 55},
     1, 3, "A fox's garden flower...", 100, "lorvik1.jpg"},
    // Four full tour names: all labels set smaller.
    {42, "What was the full name of Kavessa's 2022 tour?", 75,
     {"The Orchard Nights Arena Tour", "The Midnight Orchard Live Tour",
      "The Orchard Harvest Tour", "The Orchard After Dark Tour"},
     {45, 45, 45, 45},
     4, 1, "Open after sunset...", 100, "lorvik2.jpg"},
    {43, "Which charity did Kavessa found in 2017?", 75,
     {"Harbour Hearts", "The Lighthouse Fund", "Songs for Saltmere", "Sea Change Trust"},
     {55, 55, 55, 55},
     2, 3, "A beam to guide kids...", 100, "lorvik3.jpg"},
    {44, "What does The Lighthouse Fund give coastal children?", 75,
     {"Swimming lessons", "Music lessons", "Laptops", "Sailing trips"}, {55, 55, 55, 55},
     2, 4, "Do, re, mi...", 100, "lorvik4.jpg"},
    {45, "Which magazine named Kavessa its Woman of the Year in 2019?", 75,
     {"Pulse Weekly", "Vantage", "Stellar", "Glint"}, {55, 55, 55, 55},
     4, 1, "A small sparkle...", 100, "lorvik1.jpg"},
    {46, "Which sneaker brand makes Kavessa's KV-1 Lighthouse trainers?", 75,
     {"Kickwell", "Roamfoot", "Strideline", "Pacefield"}, {55, 55, 55, 55},
     3, 4, "A long step + a row...", 100, "lorvik2.jpg"},
    {47, "Which actor did Kavessa date from 2016 to 2018?", 75,
     {"Rafe Calloway", "Milo Hargreave", "Dorian Fell", "Theo Ashcombe"},
     {55, 55, 55, 55},
     1, 4, "Rhymes with 'safe'...", 100, "lorvik3.jpg"},
    {48, "Which pastry chef did Kavessa marry in 2023?", 75,
     {"Elliot Strand", "Marcus Dunn", "Jonah Wexley", "Sebastian Rook"}, {55, 55, 55, 55},
     3, 2, "Swallowed by a whale...", 100, "lorvik4.jpg"},
    // Long prompt and one long title: both set smaller.
    {49, "Which song on Wildfire Hymns did Kavessa write for her late grandfather Henrik?", 65,
     {"Kerosene Lullaby", "Embers in the Choir", "Burn Slow", "Waltz for Grandad's Accordion"},
     {55, 55, 55, 40},
     4, 3, "Recall his squeezebox...", 100, "lorvik1.jpg"},
    {50, "Last one! What do Kavessa's fans call themselves?", 65,
     {"The Lanterns", "The Tidekids", "The Keepers", "The Harbourers"}, {55, 55, 55, 55},
     3, 2, "Finders...", 100, "lorvik2.jpg"},
};
// clang-format on

static_assert(std::size(kBank) == kQuestionCount);

}  // namespace

// Returns a reference into the table, not a copy. The table has static storage and its texts are
// views of string literals, so the reference and its texts stay valid for the whole run and nobody
// has to free them. Both ends are tested because number is signed: 0 would give index -1, and 51
// would give index 50, one past the last entry at 49. Code that steps from one question to the
// next must therefore stop or wrap by itself, as the success screen does when it turns 51 into 1.
const QuestionRecord& questionRecord(int number) {
    // A bad number is a bug in the caller; stop loudly instead of reading
    // past the table.
    if (number < 1 || number > kQuestionCount) {
        // The upper bound in the message comes from kQuestionCount, so it follows the table when
        // the bank grows. A call with 51 prints "no question 51: the bank holds 1 to 50". The
        // message goes to stderr, which is not fully buffered, and ends in a newline. That matters
        // because the abort that follows need not flush open streams, and text still waiting in a
        // buffer could be lost with the process.
        std::fprintf(stderr, "no question %d: the bank holds 1 to %d\n", number, kQuestionCount);
        // Unlike assert, this also stops builds made with NDEBUG. It is not an exception either:
        // the catch blocks in main never see it, the stack is not unwound and no destructor runs,
        // so nothing is saved or closed on the way out. Because abort does not return, the lookup
        // below is reached only with a number from 1 to kQuestionCount and needs no test of its
        // own.
        std::abort();
    }
    // Question 1 is at index 0 and question 50 at index 49. A record put in the middle moves each
    // later one up a place, so their number fields must be raised with it: the question scene
    // shows that field in its counter and stores it as the level, and the success screen works out
    // the next question from the level. For example, if the record found for 8 still said 7,
    // answering it would lead to question 8 again. kQuestionCount has to change along with the
    // table, or the assert above fails the build.
    return kBank[number - 1];
}

}  // namespace kavessa
