/*
 * Measures interleaved stereo samples in three independent ways, with no state kept between calls.
 * Measure feeds one stretch to two libebur128 meters, one as recorded and one folded to mono, and
 * gathers sums for the mean and correlation in the same pass. OctaveSpectrum averages the power of
 * overlapping windowed transforms and sorts the bins into bands. LastAbove scans back from the
 * end. A span holds two samples to a frame, so sizes are halved to count frames and frame indices
 * doubled to reach samples.
 */
#include "tests/sound_figures.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace sound_figures {
namespace {

// Owns one libebur128 state for two channels. Copying is deleted because two destructors would
// otherwise free the same state.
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
  // Covers all the frames added so far, so Add has to come first.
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

// In place, radix 2; the size is a power of two.
void Transform(std::vector<std::complex<double>>& values) {
  const std::size_t n = values.size();
  // Puts the values in bit-reversed order, which the passes below need to work in place. j counts
  // up with its carry running down from the top bit: for n = 8 it goes 4, 2, 6, 1, 5, 3, 7.
  // Swapping only when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) {
      j ^= bit;
    }
    j |= bit;
    if (i < j) {
      std::swap(values[i], values[j]);
    }
  }
  // Each pass joins neighbouring transforms of length / 2 into one of length; turn is the k-th
  // power of step.
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> step =
        std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double> turn = 1;
      for (std::size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> even = values[start + k];
        const std::complex<double> odd = values[start + k + length / 2] * turn;
        values[start + k] = even + odd;
        values[start + k + length / 2] = even - odd;
        turn *= step;
      }
    }
  }
}

}  // namespace

std::vector<Band> OctaveSpectrum(std::span<const float> samples, int sampleRate) {
  // Hann windows of 8192 frames overlapping by half, their power spectra averaged.
  constexpr std::size_t kWindow = 8192;
  std::vector<double> power(kWindow / 2 + 1, 0.0);
  std::vector<std::complex<double>> values(kWindow);
  const std::size_t frames = samples.size() / 2;
  std::size_t windows = 0;
  double windowPower = 0;
  // The sum of the squared window, 3/8 of 8192 = 3072, is used for the reference level below.
  for (std::size_t i = 0; i < kWindow; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kWindow);
    windowPower += w * w;
  }
  // Only full windows count: 12288 frames give two, starting at 0 and 4096. Fewer than 8192 frames
  // give none, and every band is then -HUGE_VAL.
  for (std::size_t first = 0; first + kWindow <= frames; first += kWindow / 2, ++windows) {
    for (std::size_t i = 0; i < kWindow; ++i) {
      const double w =
          0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kWindow);
      values[i] = w * (samples[2 * (first + i)] + samples[2 * (first + i) + 1]) / 2;
    }
    Transform(values);
    for (std::size_t k = 0; k < power.size(); ++k) {
      power[k] += std::norm(values[k]);
    }
  }
  std::vector<Band> bands;
  for (double centre = 31.25; centre <= 16000; centre *= 2) {
    double sum = 0;
    // Starting at 1 leaves out the DC bin. The lower edge is included and the upper is not, so no
    // bin falls in two bands. At 44100 Hz bins lie 5.38 Hz apart, and the lowest band, 22.1 to
    // 44.2 Hz, holds bins 5 to 8.
    for (std::size_t k = 1; k < power.size(); ++k) {
      const double hz = static_cast<double>(k) * sampleRate / kWindow;
      if (hz >= centre / std::numbers::sqrt2 && hz < centre * std::numbers::sqrt2) {
        sum += power[k];
      }
    }
    // A full-scale sine puts (N/2)^2 of a rectangular window's power into its bin pair's one
    // side; the Hann window's mean square scales it.
    const double reference =
        static_cast<double>(windows) * windowPower * static_cast<double>(kWindow) / 4;
    bands.push_back(
        {centre, sum > 0 && windows > 0 ? 10 * std::log10(sum / reference) : -HUGE_VAL});
  }
  return bands;
}

Stretch Measure(std::span<const float> samples, int sampleRate, std::size_t first,
                std::size_t count) {
  // Cuts the stretch at the end of the recording: of 1000 frames, first 900 and count 200 leave
  // 100. The inner min keeps the unsigned subtraction from wrapping.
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
    // The fold goes to both channels, so equal channels lose 0 dB, while a signal in one channel
    // alone loses about 3 dB.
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
  // At least 1, so that an empty stretch has means of 0 instead of 0 / 0.
  const double n = std::max<double>(1, static_cast<double>(count));
  figures.meanLeft = sumL / n;
  figures.meanRight = sumR / n;
  // Subtracting the squared mean keeps a DC offset out of the correlation. A constant channel has
  // no variance and gets 0 below.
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
  // i stays one above the index, so the unsigned counter can stop at 0. A hit at index 5 is in
  // frame 2, and the result is the end of that frame, 3 / sampleRate.
  for (std::size_t i = samples.size(); i > 0; --i) {
    if (std::fabs(samples[i - 1]) >= level) {
      return static_cast<double>((i - 1) / 2 + 1) / sampleRate;
    }
  }
  return 0;
}

}  // namespace sound_figures
