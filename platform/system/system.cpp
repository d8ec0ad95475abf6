// The capability probe: which graphics interface levels this layer offers.
#include "platform/fault.h"
#include "platform/system.h"

namespace platform::system {

namespace {

// Answers the capability probe from a constant table whose rows join a step to its fault name and
// to whether it is offered. Both public functions find the row through findProbe, so the name a
// test reads is the one probe asks the fault hook about.
struct ProbeEntry {
  ProbeStep step;
  const char* faultName;
  bool offered;
};

constexpr ProbeEntry kProbeTable[kProbeStepCount] = {
    {ProbeStep::DrawObject, "system.probe.draw", true},
    {ProbeStep::DrawInterface2, "system.probe.draw2", true},
    {ProbeStep::InputLibrary, "system.probe.input", true},
    {ProbeStep::PrimarySurface3, "system.probe.surface3", true},
    {ProbeStep::SurfaceInterface4, "system.probe.surface4", true},
    {ProbeStep::MusicObject, "system.probe.music", true},
    {ProbeStep::DrawInterface7, "system.probe.draw7", true},
    {ProbeStep::Device8Library, "system.probe.device8", false},
    {ProbeStep::NetHelperLibrary, "system.probe.nethelper", false},
};

const ProbeEntry* findProbe(ProbeStep step) {
  for (const ProbeEntry& e : kProbeTable) {
    if (e.step == step) return &e;
  }
  return nullptr;
}

}  // namespace

bool probe(ProbeStep step) {
  const ProbeEntry* e = findProbe(step);
  // The null test must come first, because the fault name is read from the row. An unknown step,
  // an injected fault and a step not offered all give false.
  if (e == nullptr || fault::fails(e->faultName)) return false;
  return e->offered;
}

const char* probeFaultName(ProbeStep step) {
  const ProbeEntry* e = findProbe(step);
  return e != nullptr ? e->faultName : "";
}

}  // namespace platform::system
