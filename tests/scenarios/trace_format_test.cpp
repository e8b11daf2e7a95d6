// Trace line format: field order, time digits and number spelling, checked in-process.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/backend/headless/trace.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace vt {
namespace {

TEST(TraceFormat, HeadFieldsComeFirstWithThreeDecimals) {
  struct Case {
    double t;
    const char* head;
  };
  const Case cases[] = {
      {0, "{\"t\":0.000,"},
      {1.0 / 60, "{\"t\":0.017,"},
      {60.0000048, "{\"t\":60.000,"},  // a float clock's drift does not show
      {-1e-9, "{\"t\":0.000,"},        // never "-0.000"
  };
  for (const Case& c : cases) {
    std::string line = Trace::Format(c.t, 7, "log", {{"text", "hi"}});
    EXPECT_EQ(line.substr(0, std::string(c.head).size()), c.head) << line;
  }
  EXPECT_EQ(Trace::Format(0.5, 30, "field", {{"value", 1}, {"ev", "spoofed"}}),
            "{\"t\":0.500,\"frame\":30,\"ev\":\"field\",\"value\":1}");
}

TEST(TraceFormat, FloatsPrintWithFloatDigitsAndBadTextDoesNotThrow) {
  std::string line = Trace::Format(0, 0, "field", {{"value", json::array({0.3f, 2.5f, 0.1})}});
  EXPECT_NE(line.find("[0.3,2.5,0.1]"), std::string::npos) << line;
  std::string bad = Trace::Format(0, 0, "log", {{"text", std::string("caf\xC3")}});
  EXPECT_NE(bad.find("\"text\":\"caf"), std::string::npos) << bad;
}

TEST(TraceFormat, EmitWritesThroughTheOpenTraceOnly) {
  Trace::Emit("sound", {{"channel", "Audio"}});  // no trace open: nothing, no crash
  std::vector<std::string> lines;
  World world;
  {
    Trace trace([&](const std::string& l) { lines.push_back(l); });
    trace.Attach();
    world.Frame();
    Log::Warning("careful");
    GameObject* o = world.CreateObject("Thing");
    o->SetName("Renamed");
    world.Destroy(o);
    Trace::Emit("sound", {{"channel", "Audio"}, {"path", "Audio/x"}, {"length", 0}});
  }
  Log::Info("after the trace closed");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "{\"t\":0.017,\"frame\":1,\"ev\":\"log\",\"level\":\"warning\",\"text\":\"careful\"}");
  // A rename names the object by the path it had, and the name it takes.
  EXPECT_EQ(lines[1], "{\"t\":0.017,\"frame\":1,\"ev\":\"rename\",\"name\":\"Renamed\",\"object\":\"Thing\"}");
  EXPECT_EQ(lines[2], "{\"t\":0.017,\"frame\":1,\"ev\":\"destroy\",\"object\":\"Renamed\"}");
  EXPECT_EQ(lines[3],
            "{\"t\":0.017,\"frame\":1,\"ev\":\"sound\",\"channel\":\"Audio\",\"length\":0,\"path\":\"Audio/x\"}");
}

// A trace writes what its own world does: a world made while it runs (a test,
// an editor) has no trace, and the trace's world keeps it once that one ends.
TEST(TraceFormat, TraceBelongsToTheWorldItIsAttachedTo) {
  std::vector<std::string> lines;
  World world;
  Trace trace([&](const std::string& l) { lines.push_back(l); });
  trace.Attach(world);
  {
    World other;
    EXPECT_FALSE(Trace::Active());
    Log::Warning("from the other world");
    GameObject* o = other.CreateObject("Elsewhere");
    o->SetName("Moved");
    other.Destroy(o);
    Trace::Emit("sound", {{"channel", "Elsewhere"}});
  }
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_TRUE(Trace::Active());
  Log::Info("home");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "{\"t\":0.000,\"frame\":0,\"ev\":\"log\",\"level\":\"info\",\"text\":\"home\"}");
  trace.Detach();
  EXPECT_FALSE(Trace::Active());
  Log::Info("after");
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace vt
