// The tests' watch of the 3D devices (see device3d_testing.h): each device's
// counts, and its call log while switched on, kept from the device's making
// to its end.  Linking it installs the watch before the program's first
// device.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device3d/device3d_observer.h"
#include "platform/testing/device3d_testing.h"

namespace platform {

namespace {

// Turns the notifications of the 3D devices into counters and readable log lines. One CallRecorder
// receives them and finds the device's Record by the device's address; counters always run, while
// lines are added only when logging is on. The free functions at the end read and switch those
// same records. The name tables turn state values into the words of the log.
const char* const kRenderStateNames[] = {"lighting",  "texturePerspective", "shadeMode",   "blendEnable", "sourceBlend",
                                         "destBlend", "colorKeyEnable",     "depthEnable", "cullMode",    "ambient"};
const char* const kStageStateNames[] = {"address",   "magFilter", "minFilter", "colorOp",  "colorArg1",
                                        "colorArg2", "alphaOp",   "alphaArg1", "alphaArg2"};
// ValueName indexes this table and the next two by the raw state value, so the entries must keep
// the order of those values, and a value past the end would read outside the array.
const char* const kBlendNames[] = {"zero", "one", "sourceAlpha", "invSourceAlpha", "invDestColor", "sourceColor"};
const char* const kOpNames[] = {"modulate", "selectArg1", "selectArg2"};
const char* const kArgNames[] = {"texture", "diffuse"};
// Primitive values start at 1, so draw subtracts one before indexing: 4 gives "triangleList".
const char* const kPrimitiveNames[] = {"pointList",    "lineList",      "lineStrip",
                                       "triangleList", "triangleStrip", "triangleFan"};
// These checks catch a missing or extra name but not a swapped one; the order must still follow
// the enums.
static_assert(sizeof kRenderStateNames / sizeof kRenderStateNames[0] == static_cast<size_t>(RenderState3D::Count));
static_assert(sizeof kStageStateNames / sizeof kStageStateNames[0] == static_cast<size_t>(StageState3D::Count));

// Blend factors and cull modes become words, and ambient becomes eight hex digits, so 0x404040
// logs as "00404040". Other states, flags included, log as plain decimal numbers.
std::string ValueName(RenderState3D state, uint32_t v) {
  if (state == RenderState3D::SourceBlend || state == RenderState3D::DestBlend) return kBlendNames[v];
  if (state == RenderState3D::CullMode) return v == 0 ? "none" : "counterClockwise";
  if (state == RenderState3D::Ambient) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
  }
  return std::to_string(v);
}

std::string ValueName(StageState3D state, uint32_t v) {
  switch (state) {
    case StageState3D::ColorOp:
    case StageState3D::AlphaOp:
      return kOpNames[v];
    case StageState3D::ColorArg1:
    case StageState3D::ColorArg2:
    case StageState3D::AlphaArg1:
    case StageState3D::AlphaArg2:
      return kArgNames[v];
    case StageState3D::Address:
      return "clamp";
    default:
      // Of the stage states, the two filters end up here; a value other than Linear reads as
      // "point".
      return v == static_cast<uint32_t>(Filter3D::Linear) ? "linear" : "point";
  }
}

std::string LayoutName(uint32_t layout) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", layout);
  return text;
}

// A null surface means that no target or texture is set and logs as "none"; otherwise the text is
// like "256x128".
std::string SizeOf(const Surface* s) {
  return s == nullptr ? "none" : std::to_string(s->width()) + "x" + std::to_string(s->height());
}

class CallRecorder : public Device3DObserver {
 public:
  struct Record {
    bool logging = false;
    std::vector<std::string> log;
    Device3DCounters counters;
  };

  // Looking up an unknown device adds an empty record, so a query finds zero counts and an empty
  // log instead of failing. The reference survives later insertions, but not the erasing of that
  // device.
  Record& of(const Device3D& device) { return records_[&device]; }

  // Assigning a fresh record matters because a new device can get the address of an earlier one
  // and must not inherit its counts.
  void created(const Device3D& device) override { records_[&device] = Record{}; }
  void destroyed(const Device3D& device) override { records_.erase(&device); }

  void renderTarget(const Device3D& d, const Surface* target) override { log(d, "renderTarget " + SizeOf(target)); }
  void viewport(const Device3D& d, const Viewport3D& v) override {
    log(d, "viewport " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.width) + " " +
               std::to_string(v.height));
  }
  void renderState(const Device3D& d, RenderState3D state, uint32_t value) override {
    log(d, std::string("renderState ") + kRenderStateNames[static_cast<int>(state)] + " " + ValueName(state, value));
  }
  void stageState(const Device3D& d, StageState3D state, uint32_t value) override {
    log(d, std::string("stageState ") + kStageStateNames[static_cast<int>(state)] + " " + ValueName(state, value));
  }
  void texture(const Device3D& d, const Surface* texture) override { log(d, "texture " + SizeOf(texture)); }
  void transform(const Device3D& d, Transform3D which) override {
    static const char* const kNames[] = {"world", "view", "projection"};
    log(d, std::string("transform ") + kNames[static_cast<int>(which)]);
  }
  void light(const Device3D& d, int index) override { log(d, "light " + std::to_string(index)); }
  void lightEnable(const Device3D& d, int index, bool on) override {
    log(d, "lightEnable " + std::to_string(index) + " " + (on ? "1" : "0"));
  }
  void material(const Device3D& d) override { log(d, "material"); }
  void beginScene(const Device3D& d) override {
    ++of(d).counters.scenes;
    log(d, "beginScene");
  }
  void endScene(const Device3D& d) override { log(d, "endScene"); }
  // Counted without a log line, so the log alone does not show such a draw.
  void drawOutsideScene(const Device3D& d) override { ++of(d).counters.drawsOutsideScene; }
  void draw(const Device3D& d, Primitive3D type, uint32_t vertexLayout, int count, bool indexed) override {
    ++of(d).counters.draws;
    // An indexed triangle list of 36 with layout 0x112 logs as "drawIndexed triangleList 0x112
    // 36".
    log(d, std::string(indexed ? "drawIndexed " : "draw ") + kPrimitiveNames[static_cast<uint32_t>(type) - 1] + " " +
               LayoutName(vertexLayout) + " " + std::to_string(count));
  }
  // Adds up the primitives drawn, apart from the draws counter, which rises by one per draw call
  // whatever its size. It writes no log line.
  void drawn(const Device3D& d, int triangles, int lines, int points) override {
    Device3DCounters& c = of(d).counters;
    c.triangles += triangles;
    c.lines += lines;
    c.points += points;
  }
  void load(const Device3D& d, Point destPoint, const Rect& sourceRect) override {
    ++of(d).counters.loads;
    log(d, "load " + std::to_string(destPoint.x) + " " + std::to_string(destPoint.y) + " " +
               std::to_string(sourceRect.width()) + "x" + std::to_string(sourceRect.height()));
  }

 private:
  void log(const Device3D& device, const std::string& line) {
    Record& r = of(device);
    if (r.logging) r.log.push_back(line);
  }

  std::unordered_map<const Device3D*, Record> records_;
};

// Never destroyed: devices may end after the program's static objects.
CallRecorder& Recorder() {
  static CallRecorder* recorder = new CallRecorder;
  return *recorder;
}

// Installed while the program starts, before any device is made.
[[maybe_unused]] const bool g_watching = (detail::g_device3DObserver = &Recorder(), true);

}  // namespace

// Returns a copy, so a test can keep counts from before a step and compare them with those after
// it.
Device3DCounters device3DCounters(const Device3D& device) { return Recorder().of(device).counters; }

void setDevice3DCallLog(const Device3D& device, bool on) {
  CallRecorder::Record& r = Recorder().of(device);
  r.logging = on;
  // The log is emptied when switching off as well as on, so its lines must be read before logging
  // is turned off. The counters are left alone.
  r.log.clear();
}

// This is the live log, not a copy: it grows with later calls, and the reference dangles once the
// device is destroyed.
const std::vector<std::string>& device3DCallLog(const Device3D& device) { return Recorder().of(device).log; }

}  // namespace platform
