/*
 * Feeds query strings to ParsePageQuery and compares what comes back: a query with its values, or
 * no query and a refusal text. Two tables drive most of the cases, one of accepted strings with
 * their expected fields and one of refused strings with the exact wording of the reason. Reasons
 * that depend on the effect table are built from it at run time, so a new effect or another demo
 * length needs no edit there. The last tests cover the JSON form of a result and the number parser
 * by itself.
 */
#include "web/page_query.h"

#include <gtest/gtest.h>

#include <string>

#include "app/effect_table.h"

namespace {

// What a search string must parse to. A field the string leaves out is listed with its default: an
// empty effect, tick 0, frame 0, seed 1 and scene 1.
struct Accepted {
  const char* search;
  PageMode mode;
  std::string effect;
  std::uint32_t tick;
  std::uint32_t frame;
  std::uint32_t seed;
  int scene;
};

class PageQueryAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(PageQueryAccepts, WithTheValuesGiven) {
  const Accepted& expected = GetParam();
  const PageQueryResult result = ParsePageQuery(expected.search);
  // Stops the test here on a refusal, since the lines below read through the optional, and prints
  // the reason.
  ASSERT_TRUE(result.query.has_value()) << result.refusal;
  EXPECT_EQ(result.query->mode, expected.mode);
  EXPECT_EQ(result.query->effect, expected.effect);
  EXPECT_EQ(result.query->tick, expected.tick);
  EXPECT_EQ(result.query->frame, expected.frame);
  EXPECT_EQ(result.query->seed, expected.seed);
  EXPECT_EQ(result.query->scene, expected.scene);
}

// An effect name makes the mode Still, music makes it Music, and anything else is the Demo.
// Escapes are decoded before the name is looked up, so %62lob is blob, and 007 reads as 7. Unknown
// keys are passed over even with a broken escape in their value, as in a%zz. A seed is accepted
// for the demo here because clock=virtual stands beside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageQueryAccepts,
    testing::Values(
        Accepted{"", PageMode::Demo, "", 0, 0, 1, 1}, Accepted{"?", PageMode::Demo, "", 0, 0, 1, 1},
        Accepted{"?effect=bump&tick=1709&frame=3&seed=1", PageMode::Still, "bump", 1709, 3, 1, 1},
        // The ends of the ranges, leading zeros, and a name spelt in escapes.
        Accepted{"effect=tunnel&tick=4294967295&frame=9999&seed=0", PageMode::Still, "tunnel",
                 4294967295U, 9999, 0, 1},
        Accepted{"effect=%62lob&frame=007", PageMode::Still, "blob", 0, 7, 1, 1},
        Accepted{"scene=5", PageMode::Demo, "", 0, 0, 1, 5},
        // What a shared link picks up on the way is not the page's.
        Accepted{"?fbclid=x&scene=2&utm_source=a%zz&&=&ref", PageMode::Demo, "", 0, 0, 1, 2},
        Accepted{"clock=virtual&seed=20061", PageMode::Demo, "", 0, 0, 20061, 1},
        Accepted{"music=4", PageMode::Music, "", 0, 0, 1, 1}));

// The limit for capture is one second past the demo's end, so 86 is accepted only while
// DemoSeconds() is at least 85. The hash list must come back in the order given.
TEST(PageQuery, ReadsTheDemoOptions) {
  const PageQueryResult result =
      ParsePageQuery("?sound=0&capture=86&timing=1&hash=1,2,850&clock=virtual");
  ASSERT_TRUE(result.query.has_value()) << result.refusal;
  EXPECT_FALSE(result.query->sound);
  EXPECT_EQ(result.query->captureSeconds, 86U);
  EXPECT_TRUE(result.query->timing);
  EXPECT_TRUE(result.query->virtualClock);
  EXPECT_EQ(result.query->hashAt, (std::vector<std::uint32_t>{1, 2, 850}));
}

// The reason is compared whole, so a change of wording in the parser has to be made here too.
struct Refused {
  std::string search;
  std::string reason;
};

// The parts of the refusals that follow the effect table: its names, its scenes, its length.
std::string EffectNames() {
  std::string names;
  for (const EffectEntry& effect : Effects()) {
    // The last name keeps its comma as well, because the refusal goes straight on with "not": two
    // effects a and b give "a, b, not 'nosuch'".
    names += std::string(effect.name) + ", ";
  }
  return names;
}
// Shared by capture and music, whose refusals differ only in the words before this part. For a
// demo of 85 s the range ends at 86 and the text says it is over after 85 s.
std::string UpToTheEnd(const std::string& value) {
  return "a whole number from 1 to " + std::to_string(DemoSeconds() + 1) + ", not '" + value +
         "' (the demo is over after " + std::to_string(DemoSeconds()) + " s)";
}
std::string OneAScene(const std::string& value) {
  return "scene takes a whole number from 1 to " + std::to_string(Effects().size()) + ", not '" +
         value + "' (one a scene)";
}

class PageQueryRefuses : public testing::TestWithParam<Refused> {};

TEST_P(PageQueryRefuses, WithItsReason) {
  const PageQueryResult result = ParsePageQuery(GetParam().search);
  // A refused string must give no query at all, not one with the good values kept.
  EXPECT_FALSE(result.query.has_value());
  EXPECT_EQ(result.refusal, GetParam().reason);
}

// Values are quoted as decoded: %2B5 shows as '+5', while a bare plus stands for a space and shows
// as ' 5'. Numbers are tried just past their ends: 4294967296 is one more than 32 bits hold, 10000
// one more than four digits, and DemoSeconds() + 2 one more than capture allows. Options that are
// valid alone are refused in the wrong mode, such as frame without an effect. The 50-digit tick is
// cut to its first 40 characters and three dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageQueryRefuses,
    testing::Values(
        Refused{"effect=bump&frame=-1",
                "frame takes a whole number from 0 to 9999, not '-1' (frame numbers have four "
                "digits)"},
        Refused{"effect=bump&frame=4294967295",
                "frame takes a whole number from 0 to 9999, not '4294967295' (frame numbers have "
                "four digits)"},
        Refused{"effect=bump&frame=10000",
                "frame takes a whole number from 0 to 9999, not '10000' (frame numbers have four "
                "digits)"},
        Refused{"effect=bump&tick=4294967296",
                "tick takes a whole number from 0 to 4294967295, not '4294967296'"},
        Refused{"effect=bump&tick=1.5",
                "tick takes a whole number from 0 to 4294967295, not '1.5'"},
        Refused{"effect=bump&tick=1e3",
                "tick takes a whole number from 0 to 4294967295, not '1e3'"},
        Refused{"effect=bump&tick=%2B5",
                "tick takes a whole number from 0 to 4294967295, not '+5'"},
        Refused{"effect=bump&tick=+5", "tick takes a whole number from 0 to 4294967295, not ' 5'"},
        Refused{"effect=bump&tick=", "tick takes a whole number from 0 to 4294967295, not ''"},
        Refused{"effect=nosuch", "effect takes one of " + EffectNames() + "not 'nosuch'"},
        Refused{"effect=", "effect takes one of " + EffectNames() + "not ''"},
        Refused{"capture=1e9", "capture takes " + UpToTheEnd("1e9")},
        Refused{"capture=" + std::to_string(DemoSeconds() + 2),
                "capture takes " + UpToTheEnd(std::to_string(DemoSeconds() + 2))},
        Refused{"music=100000", "music takes " + UpToTheEnd("100000")},
        Refused{"scene=0", OneAScene("0")},
        Refused{"scene=" + std::to_string(Effects().size() + 1),
                OneAScene(std::to_string(Effects().size() + 1))},
        Refused{"scene=2&scene=3", "scene is given more than once"},
        Refused{"frame=3", "frame goes with a still (effect=NAME), not with the demo"},
        Refused{"effect=bump&scene=2", "scene goes with the demo, not with a still (effect=NAME)"},
        Refused{"music=4&seed=2",
                "seed goes with a still (effect=NAME) or the demo, not with the tune alone "
                "(music=SECONDS)"},
        Refused{"effect=bump&music=4",
                "effect (a still) and music (the tune alone) cannot be asked for together"},
        Refused{"seed=5",
                "seed sets the tunnel's texture on the virtual clock only (clock=virtual)"},
        Refused{"clock=real", "clock takes 'virtual' or is left out, not 'real'"},
        Refused{"sound=no", "sound takes 0 or 1, not 'no'"},
        Refused{"hash=1,,2",
                "hash takes present numbers from 1 up, separated by commas, not '1,,2'"},
        Refused{"hash=0", "hash takes present numbers from 1 up, separated by commas, not '0'"},
        Refused{"hash=1,", "hash takes present numbers from 1 up, separated by commas, not '1,'"},
        // A long value is quoted in part only.
        Refused{"effect=bump&tick=12345678901234567890123456789012345678901234567890",
                "tick takes a whole number from 0 to 4294967295, not "
                "'1234567890123456789012345678901234567890...'"}));

TEST(PageQuery, WritesJsonThatTheRefusedTextCannotBreak) {
  // Compares the whole object, so the order of the fields and the defaults written for options not
  // given are fixed too.
  EXPECT_EQ(PageQueryJson(ParsePageQuery("effect=wave&tick=40000&frame=2")),
            R"({"mode":"still","effect":"wave","tick":40000,"frame":2,"seed":1,"scene":1,)"
            R"("virtualClock":false,"sound":true,"captureSeconds":0,"timing":false,"hashAt":[],)"
            R"("musicSeconds":0})");
  EXPECT_EQ(
      PageQueryJson(ParsePageQuery("hash=3,4")).find(R"("hashAt":[3,4])") != std::string::npos,
      true);
  EXPECT_EQ(PageQueryJson(ParsePageQuery("clock=a%22b%5Cc%01%0A")),
            R"({"refusal":"clock takes 'virtual' or is left out, not 'a\"b\\c\u0001\u000a'"})");
}

TEST(PageQuery, WholeNumbersAreDecimalDigitsAlone) {
  // Both ends of the range are included.
  EXPECT_EQ(ParseWholeNumber("0", 0, 10), 0U);
  EXPECT_EQ(ParseWholeNumber("10", 0, 10), 10U);
  // "11" is a proper number and fails on the range alone. 4294967296 is 2 to the power 32: cut to
  // 32 bits it would become 0 and pass as in range, so overflow has to be noticed. "0x1", "1 " and
  // "1.0" begin with a valid digit, so the parser must use up the whole text.
  for (const char* text : {"", "-0", "-1", " 1", "1 ", "0x1", "11", "1.0", "4294967296"}) {
    EXPECT_FALSE(ParseWholeNumber(text, 0, 10).has_value()) << text;
  }
}

}  // namespace
