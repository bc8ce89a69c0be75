#include "tests/sound_figures.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace sound_figures {
namespace {

struct Meter {
  Meter(int sampleRate, int mode)
      : state(ebur128_init(2, static_cast<unsigned long>(sampleRate), mode)) {
    if (state == nullptr) {
      throw std::runtime_error("cannot start the loudness meter");
    }
  }
  ~Meter() { ebur128_destroy(&state); }
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;

  void Add(const float* frames, std::size_t count) {
    ebur128_add_frames_float(state, frames, count);
  }
  double Loudness() {
    double value = 0;
    ebur128_loudness_global(state, &value);
    return value;
  }

  ebur128_state* state;
};

double Db(double amplitude) {
  return amplitude > 0 ? 20.0 * std::log10(amplitude) : -HUGE_VAL;
}

}  // namespace

Stretch Measure(std::span<const float> samples, int sampleRate, std::size_t first,
                std::size_t count) {
  count = std::min(count, samples.size() / 2 - std::min(first, samples.size() / 2));
  const float* begin = samples.data() + 2 * first;
  Meter stereo(sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  Meter mono(sampleRate, EBUR128_MODE_I);
  stereo.Add(begin, count);
  std::vector<float> folded(2 * count);
  double sumL = 0, sumR = 0, sumLL = 0, sumRR = 0, sumLR = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double left = begin[2 * i];
    const double right = begin[2 * i + 1];
    folded[2 * i] = folded[2 * i + 1] = static_cast<float>((left + right) / 2);
    sumL += left;
    sumR += right;
    sumLL += left * left;
    sumRR += right * right;
    sumLR += left * right;
  }
  mono.Add(folded.data(), count);

  Stretch figures;
  figures.loudness = stereo.Loudness();
  figures.monoLoss = figures.loudness - mono.Loudness();
  const double n = std::max<double>(1, static_cast<double>(count));
  figures.meanLeft = sumL / n;
  figures.meanRight = sumR / n;
  const double varL = sumLL / n - figures.meanLeft * figures.meanLeft;
  const double varR = sumRR / n - figures.meanRight * figures.meanRight;
  const double cov = sumLR / n - figures.meanLeft * figures.meanRight;
  figures.correlation = varL > 0 && varR > 0 ? cov / std::sqrt(varL * varR) : 0;
  double peakL = 0, peakR = 0;
  ebur128_true_peak(stereo.state, 0, &peakL);
  ebur128_true_peak(stereo.state, 1, &peakR);
  figures.truePeak = Db(std::max(peakL, peakR));
  return figures;
}

double LastAbove(std::span<const float> samples, int sampleRate, double levelDb) {
  const float level = static_cast<float>(std::pow(10.0, levelDb / 20.0));
  for (std::size_t i = samples.size(); i > 0; --i) {
    if (std::fabs(samples[i - 1]) >= level) {
      return static_cast<double>((i - 1) / 2 + 1) / sampleRate;
    }
  }
  return 0;
}

}  // namespace sound_figures
