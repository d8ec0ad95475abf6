// Sound effects built from decaying sine partials (see sounds.h).
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gamedata {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

std::vector<double> Silence(double seconds) {
  return std::vector<double>(static_cast<size_t>(std::lround(seconds * kSoundRate)), 0.0);
}

// Adds a tone from `start` seconds on: a quick attack, then an exponential
// decay with the given time constant; `harmonics` adds the octave and twelfth
// at lower levels for a bell-like colour.
void AddTone(std::vector<double>* out, double start, double frequency, double level, double decay, double harmonics) {
  const auto first = static_cast<size_t>(std::lround(start * kSoundRate));
  constexpr double kAttack = 0.004;
  for (size_t i = first; i < out->size(); ++i) {
    const double t = static_cast<double>(i - first) / kSoundRate;
    const double envelope = std::min(1.0, t / kAttack) * std::exp(-t / decay);
    const double phase = kTwoPi * frequency * t;
    const double wave = std::sin(phase) + harmonics * (0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase));
    (*out)[i] += level * envelope * wave;
  }
}

// Scales the peak to `peak` and fades the last milliseconds out to silence.
std::vector<double> Finish(std::vector<double> samples, double peak) {
  double loudest = 0;
  for (double s : samples) loudest = std::max(loudest, std::fabs(s));
  const double gain = loudest > 0 ? peak / loudest : 0;
  const size_t fade = std::min(samples.size(), static_cast<size_t>(kSoundRate / 100));
  for (size_t i = 0; i < samples.size(); ++i) {
    double s = samples[i] * gain;
    const size_t left = samples.size() - i;
    if (left <= fade) s *= static_cast<double>(left - 1) / static_cast<double>(fade);
    samples[i] = s;
  }
  return samples;
}

}  // namespace

std::vector<double> TickSound() {
  auto s = Silence(0.1);
  AddTone(&s, 0, 1568.0, 1.0, 0.018, 0.3);  // G6
  return Finish(std::move(s), 0.55);
}

std::vector<double> WrongSound() {
  auto s = Silence(0.3);
  // Two low, slightly rough tones falling a semitone.
  AddTone(&s, 0.00, 233.1, 1.0, 0.09, 1.0);
  AddTone(&s, 0.00, 236.0, 0.6, 0.09, 1.0);
  AddTone(&s, 0.13, 220.0, 1.0, 0.07, 1.0);
  AddTone(&s, 0.13, 222.8, 0.6, 0.07, 1.0);
  return Finish(std::move(s), 0.6);
}

std::vector<double> ClearedSound() {
  auto s = Silence(0.6);
  // C6, E6, G6, C7 rising.
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
  for (int i = 0; i < 4; ++i) AddTone(&s, 0.09 * i, notes[i], i == 3 ? 1.0 : 0.8, i == 3 ? 0.16 : 0.09, 0.35);
  return Finish(std::move(s), 0.6);
}

std::vector<double> EndSound() {
  auto s = Silence(1.0);
  // A C major chord struck together, with a bright bell on top.
  const double chord[] = {523.3, 659.3, 784.0};
  for (double f : chord) AddTone(&s, 0, f, 0.6, 0.35, 0.4);
  AddTone(&s, 0.05, 1046.5, 0.5, 0.25, 0.5);
  return Finish(std::move(s), 0.6);
}

}  // namespace gamedata
