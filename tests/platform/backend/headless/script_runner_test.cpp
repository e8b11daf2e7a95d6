// The runner's script read without a scene: the command table's usage lines,
// each argument kind's limits, and the refusals of text that is not a script.
#include "platform/backend/headless/script_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

using Runner = ScriptRunner;

TEST(ScriptCommands, EveryRowGivesItsOwnUsageLine) {
  const std::vector<std::string> usage = Runner::UsageLines();
  ASSERT_GE(usage.size(), 15u);
  for (const std::string& u : usage) {
    const std::string name = u.substr(0, u.find(' '));
    // A row with arguments: the bare command is short of them and says its own usage.
    // A row without: one word too many does.
    const bool takesArgs = u.find(' ') != std::string::npos;
    std::string error;
    EXPECT_EQ(Runner::Check(takesArgs ? name : name + " extra", error), 2) << u;
    EXPECT_EQ(error, "line 1: usage: " + u);
  }
  // Optional arguments show in brackets, rest-of-line ones take spaces.
  EXPECT_NE(std::find(usage.begin(), usage.end(), "call REF Component.Method [ARG]"), usage.end());
  EXPECT_NE(std::find(usage.begin(), usage.end(), "drag REF DX DY SECONDS"), usage.end());
  std::string error;
  EXPECT_EQ(Runner::Check("tap Main Camera\ncall Button TestProbe.SetLabel two words\n", error), 0) << error;
}

TEST(ScriptCommands, ParseKeepsTheWordsAsWritten) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
    bool lastQuoted;
  };
  const Case cases[] = {
      {"tap Main Camera   # the rest of the line", {"Main Camera"}, false},
      {"tap \"Main Camera\"", {"Main Camera"}, true},
      {"call A T.M \"#1 best\"", {"A", "T.M", "#1 best"}, true},
      {"call A T.M {\"x\": 1}  ", {"A", "T.M", "{\"x\": 1}"}, false},
      {"call A T.M", {"A", "T.M"}, false},
      {"drag @Dragger:Left -3 0 0.4", {"@Dragger:Left", "-3", "0", "0.4"}, false},
  };
  for (const Case& c : cases) {
    Runner::Line l;
    std::string reason;
    ASSERT_TRUE(Runner::ParseLine(c.line, l, reason)) << c.line << ": " << reason;
    ASSERT_NE(l.command, nullptr);
    ASSERT_EQ(l.args.size(), c.args.size()) << c.line;
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(l.args[i].text, c.args[i]) << c.line;
    EXPECT_EQ(l.args.back().quoted, c.lastQuoted) << c.line;
  }
  Runner::Line l;
  std::string reason;
  ASSERT_TRUE(Runner::ParseLine("drag X -3 0.5 0.4", l, reason));
  EXPECT_EQ(l.args[1].number, -3);
  EXPECT_EQ(l.args[2].number, 0.5);
  ASSERT_TRUE(Runner::ParseLine("frames 864000", l, reason));
  EXPECT_EQ(l.args[0].count, Runner::kMaxFrames);
  ASSERT_TRUE(Runner::ParseLine("   # only a comment", l, reason));
  EXPECT_EQ(l.command, nullptr);
}

struct Refusal {
  std::string script;
  int status;
  std::string error;  // the whole error line when status is 2
};

TEST(ScriptCommands, LimitsOfEachArgumentKind) {
  const Refusal cases[] = {
      // Times: at most four hours, never negative, never infinite.
      {"wait 14400\n", 0, ""},
      {"wait 14400.5\n", 2, "line 1: too long: '14400.5' s (at most 14400 s)"},
      {"wait 1e10\n", 2, "line 1: too long: '1e10' s (at most 14400 s)"},
      {"wait -0.5\n", 2, "line 1: negative time '-0.5'"},
      {"wait inf\n", 2, "line 1: not a number: 'inf'"},
      {"wait nan\n", 2, "line 1: not a number: 'nan'"},
      {"wait 1e400\n", 2, "line 1: not a number: '1e400'"},
      {"drag X 0 0 1e9\n", 2, "line 1: too long: '1e9' s (at most 14400 s)"},
      {"drag X 0 0 -1\n", 2, "line 1: negative time '-1'"},
      {"drag X 0 0 0\n", 0, ""},
      // Frame counts: whole numbers up to the same four hours; an int's overflow is refused.
      {"frames 864000\n", 0, ""},
      {"frames 864001\n", 2, "line 1: too many frames: '864001' (at most 864000)"},
      {"frames 2147483648\n", 2, "line 1: too many frames: '2147483648' (at most 864000)"},
      {"frames 99999999999999999999\n", 2, "line 1: not a frame count: '99999999999999999999'"},
      {"frames -1\n", 2, "line 1: not a frame count: '-1'"},
      {"frames 1.5\n", 2, "line 1: not a frame count: '1.5'"},
      // Distances and screen points.
      {"drag X 1e6 -1e6 1\n", 0, ""},
      {"drag X 1e9 0 1\n", 2, "line 1: too far: '1e9' (at most 1e+06 either way)"},
      {"tap-screen 540 -1000001\n", 2, "line 1: too far: '-1000001' (at most 1e+06 either way)"},
      {"hold-screen 540 960\n", 0, ""},
      // A slider's value is a float.
      {"slider X 1e38\n", 0, ""},
      {"slider X 1e39\n", 2, "line 1: out of range: '1e39'"},
      {"toggle X maybe\n", 2, "line 1: usage: toggle REF on|off"},
      {"toggle X off\n", 0, ""},
      // The line that fails is the one named, counting blank and comment lines.
      {"wait 1\n\n# note\nframes 2\nwait forever\n", 2, "line 5: not a number: 'forever'"},
  };
  for (const Refusal& c : cases) {
    std::string error;
    EXPECT_EQ(Runner::Check(c.script, error), c.status) << c.script << error;
    if (c.status == 2) {
      EXPECT_EQ(error, c.error) << c.script;
    }
  }
}

TEST(ScriptCommands, TextThatIsNotAScript) {
  const std::string bom = "\xEF\xBB\xBF";
  const Refusal cases[] = {
      // A byte-order mark is dropped at the start only.
      {bom + "wait 1\n", 0, ""},
      {"wait 1\n" + bom + "wait 1\n", 2, "line 2: unknown command '" + bom + "wait'"},
      // Windows line ends; a last line with no line end.
      {"wait 1\r\nframes 2\r\nup", 0, ""},
      // Control bytes other than spaces are not text.
      {std::string("wait 1\nwa\0it 1\n", 15), 2, "line 2: not text: byte 0x00 at column 3"},
      {"tap \x1b[2J\n", 2, "line 1: not text: byte 0x1B at column 5"},
      {"\tframes\v2 \f\n", 0, ""},
      {"tap \"Main Camera\n", 2, "line 1: unterminated quote"},
      // A quote inside a word pairs with the next one for comments, not for words.
      {"tap a\"b \"c\n", 2, "line 1: unterminated quote"},
      {"call X T.M a\"#b\" \"c\"\n", 0, ""},
  };
  for (const Refusal& c : cases) {
    std::string error;
    EXPECT_EQ(Runner::Check(c.script, error), c.status) << c.script << error;
    if (c.status == 2) {
      EXPECT_EQ(error, c.error) << c.script;
    }
  }
}

TEST(ScriptCommands, RunawayInputIsRefusedAndNeverEchoedWhole) {
  std::string error;
  // A 10 MB line: refused by its length.
  EXPECT_EQ(Runner::Check("wait 1\n" + std::string(10'000'000, 'x') + "\n", error), 2);
  EXPECT_EQ(error, "line 2: longer than 65536 bytes (10000000)");

  // Long words under the line limit are quoted in part, with their size.
  struct Case {
    std::string script;
    std::string head;
  };
  const std::string word(60'000, 'w');
  const Case cases[] = {
      {word + "\n", "line 1: unknown command '" + word.substr(0, Runner::kMaxEcho) + "... (60000 bytes)'"},
      {"wait " + word + "\n", "line 1: not a number: '" + word.substr(0, Runner::kMaxEcho) + "... (60000 bytes)'"},
      {"frames 1" + std::string(30'000, '0') + "\n", "line 1: not a frame count: '1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Runner::Check(c.script, error), 2);
    EXPECT_EQ(error.substr(0, c.head.size()), c.head);
    EXPECT_LT(error.size(), 4 * Runner::kMaxEcho) << error.substr(0, 200);
  }
  // A cut never splits a character: 'é' is two bytes, the limit falls inside one.
  std::string accents = "w";
  while (accents.size() < 1000) accents += "\xC3\xA9";
  EXPECT_EQ(Runner::Check(accents + "\n", error), 2);
  EXPECT_EQ(error, "line 1: unknown command '" + accents.substr(0, Runner::kMaxEcho - 1) + "... (1001 bytes)'");

  // The script as a whole has a size limit too: exactly 32 MiB of comment lines
  // as long as a line may be is read, one byte more is refused.
  std::string longest = "#" + std::string(Runner::kMaxLineBytes - 2, 'c') + "\n";
  std::string big;
  while (big.size() < Runner::kMaxScriptBytes) big += longest;
  ASSERT_EQ(big.size(), Runner::kMaxScriptBytes);
  EXPECT_EQ(Runner::Check(big, error), 0) << error;
  big += "\n";
  EXPECT_EQ(Runner::Check(big, error), 2);
  EXPECT_EQ(error, "the script is larger than 32 MiB");
}

}  // namespace
}  // namespace vt
