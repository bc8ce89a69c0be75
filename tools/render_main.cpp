// ordinel-render: frames of one effect, drawn by the effect's own code on the headless host.
//   ordinel-render EFFECT --out DIR [--assets DIR] [--tick MS] [--frames N] [--seed S]
// For every frame k: DIR/frame-k.ppm (the logical frame before the dither), DIR/screen-k.pgm (the
// surface's palette indices) and DIR/screen-k.png (the surface as the window shows it).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "app/effect_table.h"
#include "app/moment.h"
#include "display/display_two.h"
#include "platform/formats/data_files.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/window.h"
#include "tools/arguments.h"
#include "tools/ending_signals.h"
#include "tools/frame_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitUsage = 2;
// Frame numbers have four digits, so that the files sort in the order of the frames.
constexpr std::uint32_t kMostFrames = 10000;
// The PPM and the PGM of one frame; the PNG comes on top.
constexpr std::uintmax_t kLeastBytesPerFrame =
    (15 + kFrameWidth * kFrameHeight * 3) + (15 + 4 * kFrameWidth * kFrameHeight);

struct Options {
  const EffectEntry* effect = nullptr;
  fs::path out;
  fs::path assets = ORDINEL_ASSETS_DIR;
  std::uint32_t tick = 0;
  std::uint32_t frames = 1;
  std::uint32_t seed = 1;
};

Options Parse(int argc, char** argv) {
  const tools::Arguments arguments =
      tools::SplitArguments(argc, argv, {"--out", "--assets", "--tick", "--frames", "--seed"});
  if (arguments.words.empty()) {
    throw tools::UsageError{"no effect given (one of " + EffectNames(", ") + ")"};
  }
  if (arguments.words.size() > 1) {
    throw tools::UsageError{"unexpected argument '" + arguments.words[1] + "'"};
  }
  Options options;
  options.effect = FindEffect(arguments.words[0]);
  if (options.effect == nullptr) {
    throw tools::UsageError{"unknown effect '" + arguments.words[0] + "' (one of " +
                            EffectNames(", ") + ")"};
  }
  for (const auto& [option, value] : arguments.options) {
    if (option == "--out") {
      options.out = value;
    } else if (option == "--assets") {
      options.assets = value;
    } else if (option == "--tick") {
      options.tick = tools::NumberOption(option, value, 0, UINT32_MAX);
    } else if (option == "--frames") {
      options.frames =
          tools::NumberOption(option, value, 1, kMostFrames, "frame numbers have four digits");
    } else {
      options.seed = tools::NumberOption(option, value, 0, UINT32_MAX);
    }
  }
  if (!arguments.options.contains("--out")) {
    throw tools::UsageError{"no output folder given (--out DIR)"};
  }
  if (options.out.empty()) {
    throw tools::UsageError{"the output folder's name is empty (--out DIR)"};
  }
  if (options.assets.empty()) {
    throw tools::UsageError{"the assets folder's name is empty (--assets DIR)"};
  }
  return options;
}

// Makes the folder, clears it of unfinished frames and proves that a file can be written in it
// and that the frames fit.
void PrepareOutput(const fs::path& out, std::uint32_t frames) {
  std::error_code error;
  fs::create_directories(out, error);
  if (error) {
    throw tools::UsageError{"cannot make the output folder " + out.string() + ": " +
                            error.message()};
  }
  // What a killed run into this folder left unfinished goes before this run's frames come.
  tools::RemoveUnfinishedFrames(out);
  const fs::path probe = out / ".ordinel-render-probe";
  const bool writable = std::ofstream(probe).good();
  fs::remove(probe, error);
  if (!writable) {
    throw tools::UsageError{"cannot write in the output folder " + out.string()};
  }
  const fs::space_info space = fs::space(out, error);
  const std::uintmax_t needed = kLeastBytesPerFrame * frames;
  if (!error && space.available < needed) {
    char need[32];
    char free[32];
    std::snprintf(need, sizeof need, "%.1f MB", static_cast<double>(needed) / 1e6);
    std::snprintf(free, sizeof free, "%.1f MB", static_cast<double>(space.available) / 1e6);
    throw tools::UsageError{std::to_string(frames) + " frames need more than " + need + " and " +
                            out.string() + " has " + free + " free"};
  }
}

int Render(const Options& options) {
  const fs::path out = fs::absolute(options.out);
  PrepareOutput(out, options.frames);
  std::error_code error;
  fs::current_path(options.assets, error);
  if (error) {
    throw tools::UsageError{"cannot open the assets folder " + options.assets.string() + ": " +
                            error.message()};
  }
  // The frames are what the demo shows without a file that is missing or damaged (black where a
  // picture is missing), so they are drawn; the line says why, as the demo's own does.
  const std::string report = platform::DataFilesReport("ordinel-render");
  if (!report.empty()) {
    std::fprintf(stderr, "%s\n", report.c_str());
  }

  platform::Reset();
  headless::Reset();
  headless::KeepFrames(0);

  CWindow window("Ordinel", 640, 400);
  auto display = std::make_unique<CDisplayTwo>();
  display->Create();
  CMoment moment(*options.effect, display.get(), options.tick, options.seed);

  std::uint32_t k = 0;
  std::string failed;
  headless::OnPresent([&](const headless::Frame& frame) {
    const tools::FrameImages images{.bgrx = &display->frame[0][0][0],
                                    .frameWidth = display->width,
                                    .frameHeight = display->height,
                                    .indices = frame.indices,
                                    .width = frame.width,
                                    .height = frame.height,
                                    .palette = frame.palette};
    if (!tools::WriteFrameFiles(out, k, images) && failed.empty()) {
      failed = "cannot write frame " + std::to_string(k) + " in " + out.string() + ": " +
               std::strerror(errno);
    }
    ++k;
  });
  // A signal ends the run between frames, when every file written so far is whole.
  moment.Show(&window, options.frames, [&](std::uint32_t /*frame*/) {
    return failed.empty() && tools::EndingSignal() == 0;
  });
  headless::OnPresent(nullptr);

  if (!failed.empty()) {
    throw tools::UsageError{failed};
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tools::CatchEndingSignals();
  int status = kExitUsage;
  try {
    status = Render(Parse(argc, argv));
  } catch (const tools::UsageError& error) {
    std::fprintf(stderr, "ordinel-render: %s\n", error.message.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ordinel-render: %s\n", error.what());
  }
  tools::EndBySignal();
  return status;
}
