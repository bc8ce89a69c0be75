// The multimedia control interface, with the one device type the program uses: the MIDI
// "sequencer", which plays a standard MIDI file through FluidSynth on the host's audio stream.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/api/win32.h"
#include "platform/audio/fluid_synthesiser.h"
#include "platform/audio/hold_follower.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont_search.h"
#include "platform/audio/synthesiser_ahead.h"
#include "platform/formats/data_files.h"
#include "platform/formats/midi_file.h"
#include "platform/hosts/host.h"
#include "platform/internal.h"
#include "platform/program_time.h"

namespace {

constexpr int kWantedSampleRate = 44100;

struct Device {
  MCIDEVICEID id = 0;
  platform::MidiFile file;
  std::unique_ptr<platform::FluidSynthesiser> synthesiser;
  std::unique_ptr<platform::Sequencer> sequencer;
  int sampleRate = 0;
  platform::HoldFollower follower;  // keeps the tune in step with the tick count's holds
  // Between the audio stream's render and the commands.
  std::mutex mutex;
  HWND notifyWindow = nullptr;
  bool notifyPending = false;
};

struct State {
  std::mutex mutex;
  std::unique_ptr<Device> device;  // one sequencer at a time
  MCIDEVICEID nextId = 1;
};

// Never destroyed, like the state: a process may exit while it is still being made, and waits for
// it only in an exit handler of its own.
platform::SynthesiserAhead& Ahead() {
  static platform::SynthesiserAhead& ahead = *new platform::SynthesiserAhead;
  return ahead;
}

State& GetState() {
  // Never destroyed: a process that ends through exit while the music plays (the display lost, a
  // library's fatal error) must not free the sequencer under the audio stream, which is stopped by
  // an exit handler of its own.
  static State& state = *new State;
  return state;
}

void Notify(HWND window, WPARAM how, MCIDEVICEID id) {
  PostMessageA(window, MM_MCINOTIFY, how, static_cast<LPARAM>(id));
}

platform::HoldFollower::Hold FramesHeld(int sampleRate) {
  const platform::TimeHold hold = platform::CurrentHold();
  const auto rate = static_cast<std::uint64_t>(sampleRate);
  return {hold.on, hold.serial, std::uint64_t{hold.afterMilliseconds} * rate / 1000,
          hold.heldMilliseconds * rate / 1000};
}

// Renders the tune in step with the tick count: silent while time is held, then delayed by the
// time held. True when the tune reached its end.
bool RenderInStep(Device& device, float* samples, int frames) {
  platform::Sequencer& sequencer = *device.sequencer;
  const platform::HoldFollower::Plan plan =
      device.follower.Next(frames, FramesHeld(device.sampleRate));
  bool ended = false;
  // Silence that ran past the hold's end is made good by the stretch of the tune it covered.
  constexpr int kPiece = 256;
  float discard[2 * kPiece];
  for (std::uint64_t left = plan.skip; left > 0;) {
    const int piece = static_cast<int>(std::min<std::uint64_t>(left, kPiece));
    ended = sequencer.Render(discard, piece) || ended;
    left -= static_cast<std::uint64_t>(piece);
  }
  float* out = samples;
  std::fill(out, out + 2 * plan.silenceBefore, 0.0f);
  out += 2 * plan.silenceBefore;
  ended = sequencer.Render(out, plan.play) || ended;
  device.follower.Fade(out);
  out += 2 * plan.play;
  std::fill(out, out + 2 * plan.silenceAfter, 0.0f);
  return ended;
}

void Render(void* context, float* samples, int frames) {
  auto* device = static_cast<Device*>(context);
  HWND notify = nullptr;
  {
    std::lock_guard lock(device->mutex);
    if (!device->sequencer) {
      std::fill(samples, samples + 2 * frames, 0.0f);
      return;
    }
    if (RenderInStep(*device, samples, frames) && device->notifyPending) {
      device->notifyPending = false;
      notify = device->notifyWindow;
    }
  }
  if (notify != nullptr) {
    Notify(notify, MCI_NOTIFY_SUCCESSFUL, device->id);
  }
}

MCIERROR OpenDevice(DWORD_PTR flags, MCI_OPEN_PARMS* parameters) {
  constexpr DWORD_PTR kNeeded = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT;
  if (parameters == nullptr || (flags & kNeeded) != kNeeded ||
      (flags & ~(kNeeded | MCI_WAIT | MCI_NOTIFY)) != 0) {
    return MCIERR_UNSUPPORTED_FUNCTION;
  }
  if (parameters->lpstrDeviceType == nullptr ||
      strcasecmp(parameters->lpstrDeviceType, "sequencer") != 0) {
    return MCIERR_INVALID_DEVICE_NAME;
  }
  if (parameters->lpstrElementName == nullptr) {
    return MCIERR_FILE_NOT_FOUND;
  }

  // A program whose window could not be made is on its way out: it gets no sequencer, so the sound
  // font is not loaded for nothing (one being made ahead is dropped).
  if (platform::WindowCreationFailed()) {
    return MCIERR_HARDWARE;
  }
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (state.device) {
    return MCIERR_HARDWARE;
  }
  const std::filesystem::path path = platform::DataPath(parameters->lpstrElementName);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return MCIERR_FILE_NOT_FOUND;
  }
  auto file = platform::ReadMidiFile(path.c_str());
  if (!file) {
    return MCIERR_INVALID_FILE;
  }
  const std::string soundFont = platform::FindSoundFont(path.c_str());
  if (soundFont.empty()) {
    return MCIERR_SEQ_NOMIDIPRESENT;
  }

  auto device = std::make_unique<Device>();
  device->file = std::move(*file);
  // FluidSynth looks at SDL's audio while it makes a synthesiser's settings: the one made ahead
  // is finished before the stream opens.
  Ahead().Finish();
  // The stream opens paused and renders nothing until there is a sequencer to play.
  const int sampleRate = host::OpenAudio(kWantedSampleRate, Render, device.get());
  if (sampleRate == 0) {
    return MCIERR_HARDWARE;
  }
  auto synthesiser = Ahead().Take(path, device->file, soundFont, sampleRate);
  if (!synthesiser) {
    synthesiser = platform::FluidSynthesiser::Create(soundFont.c_str(), sampleRate, &device->file);
  }
  if (!synthesiser) {
    host::CloseAudio();
    return MCIERR_SEQ_NOMIDIPRESENT;
  }
  {
    std::lock_guard deviceLock(device->mutex);
    device->synthesiser = std::move(synthesiser);
    device->sequencer =
        std::make_unique<platform::Sequencer>(device->file, *device->synthesiser, sampleRate);
    device->sampleRate = sampleRate;
    device->follower.Settle(FramesHeld(sampleRate));
    device->id = state.nextId++;
    if (state.nextId == 0) {
      state.nextId = 1;
    }
  }
  parameters->wDeviceID = device->id;
  state.device = std::move(device);
  return 0;
}

// Whatever became of the open, the synthesiser made ahead for it is no longer wanted.
MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMS* parameters) {
  const MCIERROR result = OpenDevice(flags, parameters);
  Ahead().Drop();
  return result;
}

MCIERROR Play(MCIDEVICEID id, DWORD_PTR flags, const MCI_PLAY_PARMS* parameters) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.device || state.device->id != id) {
    return MCIERR_INVALID_DEVICE_ID;
  }
  // To the end of the tune, from its start or from a time in milliseconds, without waiting for
  // the end.
  if ((flags & ~(MCI_FROM | MCI_NOTIFY)) != 0) {
    return MCIERR_UNSUPPORTED_FUNCTION;
  }
  if ((flags & (MCI_FROM | MCI_NOTIFY)) != 0 && parameters == nullptr) {
    return MCIERR_UNSUPPORTED_FUNCTION;
  }
  const DWORD from = (flags & MCI_FROM) != 0 ? parameters->dwFrom : 0;
  Device& device = *state.device;
  host::StartAudio();
  HWND superseded = nullptr;
  {
    std::lock_guard deviceLock(device.mutex);
    if (device.notifyPending) {
      superseded = device.notifyWindow;
    }
    if (from == 0) {
      device.sequencer->Play();
    } else {
      device.sequencer->PlayFrom(from / 1000.0);
    }
    device.follower.Settle(FramesHeld(device.sampleRate));
    device.notifyPending = (flags & MCI_NOTIFY) != 0;
    device.notifyWindow =
        device.notifyPending ? reinterpret_cast<HWND>(parameters->dwCallback) : nullptr;
  }
  if (superseded != nullptr) {
    Notify(superseded, MCI_NOTIFY_SUPERSEDED, id);
  }
  return 0;
}

// Stops at once and frees everything; a play still waiting for its end is told it was aborted.
void CloseDevice(std::unique_ptr<Device> device) {
  host::CloseAudio();
  HWND aborted = nullptr;
  {
    std::lock_guard lock(device->mutex);
    device->sequencer->Stop();
    if (device->notifyPending) {
      device->notifyPending = false;
      aborted = device->notifyWindow;
    }
  }
  if (aborted != nullptr) {
    Notify(aborted, MCI_NOTIFY_ABORTED, device->id);
  }
}

MCIERROR Close(MCIDEVICEID id) {
  std::unique_ptr<Device> device;
  {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    if (!state.device || state.device->id != id) {
      return MCIERR_INVALID_DEVICE_ID;
    }
    device = std::move(state.device);
  }
  CloseDevice(std::move(device));
  return 0;
}

}  // namespace

namespace platform {

void PrepareSequencer(const char* tune) {
  const std::filesystem::path path = DataPath(tune);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return;
  }
  static const bool finishedAtExit = std::atexit([] { Ahead().Finish(); }) == 0;
  static_cast<void>(finishedAtExit);
  Ahead().Start(path, kWantedSampleRate);
}

void ResetMci() {
  std::unique_ptr<Device> device;
  {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    device = std::move(state.device);
    state.nextId = 1;
  }
  if (device) {
    CloseDevice(std::move(device));
  }
  Ahead().Drop();
  ResetSoundFontCandidates();
}

}  // namespace platform

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags,
                                DWORD_PTR parameters) {
  switch (command) {
    case MCI_OPEN:
      return Open(flags, reinterpret_cast<MCI_OPEN_PARMS*>(parameters));
    case MCI_PLAY:
      return Play(device, flags, reinterpret_cast<const MCI_PLAY_PARMS*>(parameters));
    case MCI_CLOSE:
      return Close(device);
    default:
      return device == 0 ? MCIERR_INVALID_DEVICE_ID : MCIERR_UNRECOGNIZED_COMMAND;
  }
}
