// The conversion of the message into the element string: layout, upper-casing in place, the
// "rien" notice for characters without a code, and the length bound.
#include "morse/conversion.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/sim_station.hpp"

namespace vela {
namespace {

struct ConversionCase {
  const char* message;
  const char* upper;   // the message after the conversion
  const char* strang;  // the element string, without its terminator
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, BuildsTheElementStringAndUpperCasesInPlace) {
  const ConversionCase& c = GetParam();
  testing::SimStation s;
  std::strcpy(s.st.string, c.message);
  conversion(s.station);
  EXPECT_STREQ(s.st.strang, c.strang);
  EXPECT_STREQ(s.st.string, c.upper);
  // A second pass changes nothing.
  const std::string first = s.st.strang;
  conversion(s.station);
  EXPECT_EQ(s.st.strang, first);
  EXPECT_STREQ(s.st.string, c.upper);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Conversion,
    ::testing::Values(ConversionCase{"E", "E", " 1 "}, ConversionCase{"AB", "AB", " 12 2111 "},
                      ConversionCase{"A B", "A B", " 12   2111 "},
                      ConversionCase{"a?", "A?", " 12 112211 "},
                      ConversionCase{"A!", "A!", " 12   "}, ConversionCase{"", "", " "},
                      ConversionCase{"\x82", "\x82", " 11211 "},
                      ConversionCase{"TEST K", "TEST K", " 2 1 111 2   212 "},
                      // A character without a code is a gap, exactly as a space.
                      ConversionCase{"A!B", "A!B", " 12   2111 "},
                      ConversionCase{"qq0qq z", "QQ0QQ Z", " 2212 2212 22222 2212 2212   2211 "},
                      // Only a to z change case: é stays, É (0x90) stays and has no code.
                      ConversionCase{"\x90"
                                     "e",
                                     "\x90"
                                     "E",
                                     "   1 "},
                      ConversionCase{")(", ")(", " 21221   "}));

TEST(ConversionNotice, PrintsRienForEachCharacterWithoutACodeAtTheCursor) {
  testing::SimStation s;
  auto& console = s.sim.console;
  console.gotoxy(10, 5);
  std::strcpy(s.st.string, "A!b@ C");
  conversion(s.station);
  EXPECT_EQ(console.row_text(5).substr(9, 13), "rien !rien @ ");
  EXPECT_EQ(console.row_text(4), std::string(80, ' '));  // no line break, nothing elsewhere
}

TEST(ConversionNotice, CharactersWithACodeOrSpacesPrintNothing) {
  testing::SimStation s;
  std::strcpy(s.st.string, "cq de qq0qq \x82.,?-=:+;)/\"$_");
  conversion(s.station);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(s.sim.console.row_text(row), std::string(80, ' ')) << "row " << row;
  }
}

TEST(ConversionBound, NinetyNineDollarSignsFillSevenHundredNinetyFourBytes) {
  testing::SimStation s;
  std::memset(s.st.string, '$', 99);
  s.st.string[99] = '\0';
  conversion(s.station);
  EXPECT_EQ(std::strlen(s.st.strang) + 1, 794u);
}

TEST(ConversionBound, AMessageWithoutTerminatorStopsAtTheEndOfItsArray) {
  testing::SimStation s;
  std::memset(s.st.string, 'e', sizeof s.st.string);  // 100 bytes, no NUL
  conversion(s.station);
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += " 1";
  expected += ' ';
  EXPECT_EQ(std::string(s.st.strang), expected);
  EXPECT_EQ(s.st.string[99], 'E');
}

}  // namespace
}  // namespace vela
