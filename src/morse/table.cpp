// The Morse code table and the fixed mapping from a character byte to its row, built at
// compile time.
#include "morse/table.hpp"

#include <array>
#include <string_view>

namespace vela {

// Column 0 names the row's character; the elements follow, '1' a dot and '2' a dash, then NUL.
// Two rows are deliberate: the right parenthesis has five elements (-.--.), and é (0x82 in code
// page 437) is the only byte above 0x7F with a row.
constexpr char AA[kMorseRows][10] = {
    {'A', '1', '2'},                           // .-
    {'B', '2', '1', '1', '1'},                 // -...
    {'C', '2', '1', '2', '1'},                 // -.-.
    {'D', '2', '1', '1'},                      // -..
    {'E', '1'},                                // .
    {'F', '1', '1', '2', '1'},                 // ..-.
    {'G', '2', '2', '1'},                      // --.
    {'H', '1', '1', '1', '1'},                 // ....
    {'I', '1', '1'},                           // ..
    {'J', '1', '2', '2', '2'},                 // .---
    {'K', '2', '1', '2'},                      // -.-
    {'L', '1', '2', '1', '1'},                 // .-..
    {'M', '2', '2'},                           // --
    {'N', '2', '1'},                           // -.
    {'O', '2', '2', '2'},                      // ---
    {'P', '1', '2', '2', '1'},                 // .--.
    {'Q', '2', '2', '1', '2'},                 // --.-
    {'R', '1', '2', '1'},                      // .-.
    {'S', '1', '1', '1'},                      // ...
    {'T', '2'},                                // -
    {'U', '1', '1', '2'},                      // ..-
    {'V', '1', '1', '1', '2'},                 // ...-
    {'W', '1', '2', '2'},                      // .--
    {'X', '2', '1', '1', '2'},                 // -..-
    {'Y', '2', '1', '2', '2'},                 // -.--
    {'Z', '2', '2', '1', '1'},                 // --..
    {'1', '1', '2', '2', '2', '2'},            // .----
    {'2', '1', '1', '2', '2', '2'},            // ..---
    {'3', '1', '1', '1', '2', '2'},            // ...--
    {'4', '1', '1', '1', '1', '2'},            // ....-
    {'5', '1', '1', '1', '1', '1'},            // .....
    {'6', '2', '1', '1', '1', '1'},            // -....
    {'7', '2', '2', '1', '1', '1'},            // --...
    {'8', '2', '2', '2', '1', '1'},            // ---..
    {'9', '2', '2', '2', '2', '1'},            // ----.
    {'0', '2', '2', '2', '2', '2'},            // -----
    {'.', '1', '2', '1', '2', '1', '2'},       // .-.-.-
    {',', '2', '2', '1', '1', '2', '2'},       // --..--
    {'?', '1', '1', '2', '2', '1', '1'},       // ..--..
    {'-', '2', '1', '1', '1', '1', '2'},       // -....-
    {'=', '2', '1', '1', '1', '2'},            // -...-
    {':', '2', '2', '2', '1', '1', '1'},       // ---...
    {'+', '1', '2', '1', '2', '1'},            // .-.-.
    {';', '2', '1', '2', '1', '2', '1'},       // -.-.-.
    {')', '2', '1', '2', '2', '1'},            // -.--.
    {'/', '2', '1', '1', '2', '1'},            // -..-.
    {'"', '1', '2', '1', '1', '2', '1'},       // .-..-.
    {'$', '1', '1', '1', '2', '1', '1', '2'},  // ...-..-
    {'_', '1', '1', '2', '2', '1', '2'},       // ..--.-
    {'\x82', '1', '1', '2', '1', '1'},         // ..-.. (é)
};

namespace {

// The characters of rows 0 to 49, in row order. The row map is built from this list, not from
// column 0 of the table, so that the table's first column stays documentation only.
constexpr std::string_view kRowCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "1234567890"
    ".,?-=:+;)/\"$_\x82";
static_assert(kRowCharacters.size() == kMorseRows);

constexpr std::array<int8_t, 256> build_row_map() {
  std::array<int8_t, 256> map{};
  map.fill(-1);
  for (size_t row = 0; row < kRowCharacters.size(); ++row) {
    map[static_cast<uint8_t>(kRowCharacters[row])] = static_cast<int8_t>(row);
  }
  return map;
}

constexpr std::array<int8_t, 256> kRowOf = build_row_map();

}  // namespace

int morse_row(uint8_t c) {
  return kRowOf[c];
}

}  // namespace vela
