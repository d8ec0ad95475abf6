// The game's four sound effects, synthesised: a short tick, a wrong-answer
// buzz, a rising level-cleared jingle and an end-of-test chime.
#pragma once

#include <vector>

namespace gamedata {

constexpr int kSoundRate = 22050;

// Samples from -1 to 1 at kSoundRate.
std::vector<double> TickSound();     // about 0.1 s
std::vector<double> WrongSound();    // about 0.3 s
std::vector<double> ClearedSound();  // about 0.6 s
std::vector<double> EndSound();      // about 1 s

}  // namespace gamedata
