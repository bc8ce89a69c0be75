// ordinel-capture: the whole demo as a video with its music.
//   ordinel-capture --out FILE.mp4 [--assets DIR] [--seconds S] [--seed S]
// The real sequence runs on the headless host in virtual time; every 10 ms of it becomes one video
// frame (100 per second, the pace the display allows) and the music is rendered offline beside it.
// ffmpeg encodes the frames, then muxes them with the sound; the output appears only when both
// steps succeeded.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/effect_table.h"
#include "display/display.h"
#include "platform/api/win32.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/random.h"
#include "tools/arguments.h"
#include "tools/child_process.h"
#include "tools/ending_signals.h"
#include "tools/output_file.h"
#include "tools/work_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;
// The window's size: two pixels each way for every pixel of the frame.
constexpr int kWidth = 2 * kFrameWidth;
constexpr int kHeight = 2 * kFrameHeight;
// One video frame for every frame interval.
constexpr int kVideoRate = 1000 / static_cast<int>(kFrameInterval);

struct Options {
  fs::path out;
  fs::path assets = ORDINEL_ASSETS_DIR;
  std::uint32_t seconds = 0;  // 0: the whole demo
  std::uint32_t seed = 1;
};

Options Parse(int argc, char** argv) {
  const tools::Arguments arguments =
      tools::SplitArguments(argc, argv, {"--out", "--assets", "--seconds", "--seed"});
  if (!arguments.words.empty()) {
    throw tools::UsageError{"unexpected argument '" + arguments.words[0] + "'"};
  }
  Options options;
  for (const auto& [option, value] : arguments.options) {
    if (option == "--out") {
      options.out = value;
    } else if (option == "--assets") {
      options.assets = value;
    } else if (option == "--seconds") {
      options.seconds =
          tools::NumberOption(option, value, 1, static_cast<std::uint32_t>(DemoSeconds()) + 1,
                              "the demo is over after " + std::to_string(DemoSeconds()) + " s");
    } else {
      options.seed = tools::NumberOption(option, value, 0, UINT32_MAX);
    }
  }
  if (!arguments.options.contains("--out")) {
    throw tools::UsageError{"no output file given (--out FILE.mp4)"};
  }
  if (options.out.empty()) {
    throw tools::UsageError{"the output file's name is empty (--out FILE.mp4)"};
  }
  if (options.assets.empty()) {
    throw tools::UsageError{"the assets folder's name is empty (--assets DIR)"};
  }
  return options;
}

// A progress bar on standard error: demo time done of the total, capture speed, time left.
class Progress {
 public:
  explicit Progress(std::uint32_t totalFrames)
      : total_(totalFrames), start_(std::chrono::steady_clock::now()) {}

  void Show(std::uint32_t frames) {
    if (frames % 25 != 0 && frames != total_) {
      return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = elapsed > 0 ? frames / elapsed : 0;
    const double left = rate > 0 ? (total_ - std::min(frames, total_)) / rate : 0;
    constexpr int kBarWidth = 30;
    const int filled = static_cast<int>(kBarWidth * std::min(1.0, double(frames) / total_));
    std::fprintf(stderr, "\r[%s%s] %5.1f / %.1f s  %4.0f frames/s  %3.0f s left ",
                 std::string(filled, '#').c_str(), std::string(kBarWidth - filled, '-').c_str(),
                 frames / double{kVideoRate}, total_ / double{kVideoRate}, rate, left);
  }
  void Done() { std::fputc('\n', stderr); }

 private:
  std::uint32_t total_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

namespace {

// The sound's rate where the music never opens a stream.
constexpr int kSilentSampleRate = 44100;

// The demo's sound as raw interleaved stereo floats, on the same timeline as the video: sample 0 is
// the moment the demo starts, so the music enters where the program opened its stream.
class DemoAudio {
 public:
  explicit DemoAudio(const fs::path& path) : file_(std::fopen(path.c_str(), "wb")) {
    error_ = file_ ? 0 : errno;
  }
  // 0, or the errno of the first write that failed.
  int Error() const { return error_; }
  // Writes what is buffered; false when that or an earlier write failed.
  bool Close() {
    if (file_ && std::fclose(file_.release()) != 0 && error_ == 0) {
      error_ = errno;
    }
    return error_ == 0;
  }
  int Rate() const { return rate_; }

  // Newly rendered samples of the music's stream, which opened at startTick at the given rate.
  void Rendered(const float* samples, std::size_t frames, std::uint64_t first, int rate,
                std::uint32_t startTick) {
    if (written_ == 0) {
      rate_ = rate;
    }
    WriteSilence(FramesAt(startTick) + first);
    Write(samples, frames);
  }
  // Silence up to a moment that the music has not reached.
  void FillUntil(std::uint64_t milliseconds) { WriteSilence(FramesAt(milliseconds)); }

 private:
  std::uint64_t FramesAt(std::uint64_t milliseconds) const {
    return milliseconds * static_cast<std::uint64_t>(rate_) / 1000;
  }
  void WriteSilence(std::uint64_t until) {
    if (until > written_) {
      const std::vector<float> silence(2 * (until - written_), 0.0F);
      Write(silence.data(), until - written_);
    }
  }
  void Write(const float* samples, std::size_t frames) {
    if (error_ == 0 && std::fwrite(samples, 2 * sizeof(float), frames, file_.get()) != frames) {
      error_ = errno;
    }
    written_ += frames;
  }

  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
  int error_ = 0;
  int rate_ = kSilentSampleRate;
  std::uint64_t written_ = 0;
};

// Turns the presented frames into a steady 100 frames a second: video frame n shows the last
// frame presented up to the end of its 10 ms, n × 10 + 10.
class VideoFrames {
 public:
  VideoFrames(tools::ChildProcess& encoder, DemoAudio& audio, std::uint32_t limit)
      : encoder_(encoder),
        audio_(audio),
        limit_(limit),
        progress_(limit),
        screen_(kWidth * kHeight * 3, 0) {}

  void Presented(const headless::Frame& frame) {
    EmitUntil(frame.tick);
    StopIfFailing();
    for (std::size_t i = 0; i < frame.indices.size(); ++i) {
      const std::uint32_t colour = frame.palette[frame.indices[i]];
      screen_[3 * i] = static_cast<std::uint8_t>(colour >> 16);
      screen_[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
      screen_[3 * i + 2] = static_cast<std::uint8_t>(colour);
    }
  }
  // Emits every frame that ends before the given moment, up to the limit.
  void EmitUntil(std::uint32_t tick) {
    while (!stopped_ && emitted_ < limit_ && kFrameInterval * (emitted_ + 1) < tick) {
      Emit();
      StopIfFailing();
    }
  }
  void Finish() {
    while (!stopped_ && emitted_ < limit_) {
      Emit();
      StopIfFailing();
    }
    progress_.Done();
  }
  bool Failed() const { return failed_; }
  bool Stopped() const { return stopped_; }
  std::uint32_t Emitted() const { return emitted_; }

 private:
  void Emit() {
    ++emitted_;
    failed_ = failed_ || !encoder_.Write(screen_.data(), screen_.size());
    audio_.FillUntil(std::uint64_t{kFrameInterval} * emitted_);
    progress_.Show(emitted_);
  }
  // An encoder that stopped, a sound file that cannot be written or a signal ends the demo at once
  // rather than after all of it.
  void StopIfFailing() {
    if (!stopped_ && (failed_ || audio_.Error() != 0 || tools::EndingSignal() != 0)) {
      stopped_ = true;
      headless::PushEvent(host::Event{host::EventKind::KeyDown, VK_ESCAPE});
    }
  }

  tools::ChildProcess& encoder_;
  DemoAudio& audio_;
  std::uint32_t limit_;
  Progress progress_;
  std::vector<std::uint8_t> screen_;
  std::uint32_t emitted_ = 0;
  bool failed_ = false;
  bool stopped_ = false;
};

// Passes the ending signals on to a child that has just started, and to one that started as one
// came.
void Watch(const tools::ChildProcess& child) {
  tools::PassSignalTo(child.Pid());
  if (tools::EndingSignal() != 0 && child.Running()) {
    ::kill(child.Pid(), SIGTERM);
  }
}

// Waits for the child, which then is no longer one to pass signals to.
bool Finish(tools::ChildProcess& child) {
  const bool succeeded = child.Finish();
  tools::PassSignalTo(0);
  return succeeded;
}

// Reports an ffmpeg step that failed. A full disk is named as such, since ffmpeg's own words
// could not be written either.
int EncoderFailed(const char* step, const tools::ChildProcess& child, const fs::path& work,
                  const fs::path& log) {
  std::error_code error;
  const fs::space_info space = fs::space(work, error);
  constexpr std::uintmax_t kFrameBytes = std::uintmax_t{kWidth} * kHeight * 3;
  if (!error && space.available < kFrameBytes) {
    std::fprintf(stderr, "ordinel-capture: ffmpeg %s while %s: no space left in %s\n",
                 child.Ending().c_str(), step, work.parent_path().c_str());
    return kExitUsage;
  }
  std::fprintf(stderr, "ordinel-capture: ffmpeg %s while %s\n", child.Ending().c_str(), step);
  std::ifstream words(log);
  std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(words), {}).c_str());
  return kExitFailed;
}

int Capture(const Options& options) {
  const std::string ffmpeg = tools::FindOnPath("ffmpeg");
  if (ffmpeg.empty()) {
    throw tools::UsageError{"ffmpeg is not installed (Debian package ffmpeg)"};
  }
  const fs::path out = fs::absolute(options.out);
  if (out.extension() != ".mp4") {
    throw tools::UsageError{"the output must be an .mp4 file, not " + out.string()};
  }
  std::error_code error;
  fs::create_directories(out.parent_path(), error);
  if (error) {
    throw tools::UsageError{"cannot make the folder " + out.parent_path().string() + ": " +
                            error.message()};
  }
  // The finished video is renamed over the output: only a regular file is replaced, and a link is
  // written through, the work folder then going beside the file it names.
  std::string why;
  const std::optional<fs::path> target = tools::OutputFile(out, why);
  if (!target) {
    throw tools::UsageError{"the output " + out.string() + " " + why};
  }
  const tools::WorkFolder work(target->parent_path(), "ordinel-capture");
  const fs::path video = work.Path() / "video.mp4";
  const fs::path sound = work.Path() / "sound.f32";
  const fs::path log = work.Path() / "ffmpeg.log";
  const fs::path muxed = work.Path() / "muxed.mp4";
  const fs::path assets = fs::absolute(options.assets);
  fs::current_path(assets, error);
  if (error) {
    throw tools::UsageError{"cannot open the assets folder " + assets.string() + ": " +
                            error.message()};
  }

  // Lossless H.264 of the exact palette colours: the encoder takes the RGB bytes as they are, with
  // no conversion to luma and chroma that would round them off the palette.
  tools::ChildProcess encoder(
      ffmpeg, {"-hide_banner", "-loglevel",
               "error",        "-y",
               "-f",           "rawvideo",
               "-pix_fmt",     "rgb24",
               "-s",           std::to_string(kWidth) + "x" + std::to_string(kHeight),
               "-r",           std::to_string(kVideoRate),
               "-i",           "-",
               "-c:v",         "libx264rgb",
               "-preset",      "veryfast",
               "-qp",          "0",
               "-pix_fmt",     "rgb24",
               video.string()},
      log.string());
  Watch(encoder);
  DemoAudio audio(sound);
  if (audio.Error() != 0) {
    throw tools::UsageError{"cannot write " + sound.string() + ": " + std::strerror(audio.Error())};
  }
  if (!encoder.Running()) {
    throw tools::UsageError{"cannot start " + ffmpeg};
  }

  const std::uint32_t seconds =
      options.seconds == 0 ? static_cast<std::uint32_t>(DemoSeconds()) + 1 : options.seconds;
  platform::Reset();
  headless::Reset();
  headless::KeepFrames(0);
  ResetRandom();
  OverrideRandomSeed(options.seed);
  VideoFrames frames(encoder, audio, seconds * (1000 / kFrameInterval));
  headless::OnPresent([&](const headless::Frame& frame) { frames.Presented(frame); });
  headless::KeepAudio(false);
  headless::OnAudio([&](const float* samples, std::size_t count, std::uint64_t first) {
    const headless::AudioCapture& stream = headless::Audio();
    audio.Rendered(samples, count, first, stream.sampleRate, stream.startTick);
  });
  if (options.seconds != 0) {
    headless::ScheduleEvent(options.seconds * 1000,
                            host::Event{host::EventKind::KeyDown, VK_ESCAPE});
  }
  WinMain(nullptr, nullptr, nullptr, 0);
  if (!frames.Stopped()) {
    headless::RenderAudio();
  }
  headless::OnPresent(nullptr);
  headless::OnAudio(nullptr);
  frames.Finish();
  const bool encoded = Finish(encoder) && !frames.Failed();
  if (tools::EndingSignal() != 0) {
    return kExitFailed;
  }
  if (!audio.Close()) {
    std::fprintf(stderr, "ordinel-capture: cannot write the sound in %s: %s\n",
                 out.parent_path().c_str(), std::strerror(audio.Error()));
    return kExitUsage;
  }
  if (!encoded) {
    return EncoderFailed("encoding the frames", encoder, work.Path(), log);
  }
  const std::vector<std::string> muxing = {
      "-hide_banner", "-loglevel", "error", "-y", "-i", video.string(),
      // The sound as the capture wrote it: raw stereo floats at the music's rate.
      "-f", "f32le", "-ar", std::to_string(audio.Rate()), "-ac", "2", "-i", sound.string(), "-c:v",
      "copy", "-c:a", "aac", "-b:a", "192k",
      // Exactly as long as the video.
      "-t", std::to_string(frames.Emitted() / double{kVideoRate}), "-movflags", "+faststart",
      muxed.string()};
  tools::ChildProcess muxer(ffmpeg, muxing, log.string());
  Watch(muxer);
  const bool muxedWell = Finish(muxer);
  if (tools::EndingSignal() != 0) {
    return kExitFailed;
  }
  if (!muxedWell) {
    return EncoderFailed("adding the sound", muxer, work.Path(), log);
  }
  fs::rename(muxed, *target, error);
  if (error) {
    std::fprintf(stderr, "ordinel-capture: cannot write %s: %s\n", out.c_str(),
                 error.message().c_str());
    return kExitUsage;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A dead encoder shows as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  tools::CatchEndingSignals();
  int status = kExitUsage;
  try {
    status = Capture(Parse(argc, argv));
  } catch (const tools::UsageError& error) {
    std::fprintf(stderr, "ordinel-capture: %s\n", error.message.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ordinel-capture: %s\n", error.what());
  }
  // The work folder is gone by now; a signal ends the process as it would have without it.
  tools::EndBySignal();
  return status;
}
