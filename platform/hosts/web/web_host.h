// What the page's own entry point asks of the web host beyond host.h: the clock switched to
// virtual time (for stills and for runs compared with the headless host), a hook on every
// presented frame, input pushed from the program, and the page told what became of the run.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/hosts/host.h"

namespace web {

// From now on every read of the clock returns its value and then advances it by 1 ms, as the
// headless host's does, starting from now.
void SetVirtualTicks(std::uint32_t now);

// Called after every presented frame has been drawn into the page's picture.
void OnPresent(std::function<void()> callback);

// An event pending for the next poll, ahead of whatever the page delivered.
void PushEvent(const host::Event& event);

// Puts the newest frame on the canvas now instead of at the next animation frame.
void ShowNewestFrame();

// Writes the exit status to the console and lets the page show its end screen.
void ReportExit(int status);

// Tells the page that a scene began picture milliseconds after the music started, with the
// milliseconds of the music's output heard by then (negative where none is), for comparing the
// two.
void ReportSceneStart(int scene, double picture);

// While paused the program goes no further than its next present or rest, the music kept fed
// (the caller holds the program's time meanwhile); unpausing wakes it.
void SetPaused(bool paused);
void WaitWhilePaused();

}  // namespace web

namespace web {

// Renders what the page's audio output needs next; the host calls it whenever the program yields.
void PumpAudio();

// The milliseconds of the audio output's stream that have been heard by the page's time now (as
// performance.now() counts), from the stream's start; negative where no stream plays or what is
// heard is not known.
double HeardAudio(double now);

// From now on the clock keeps to the audio output: the stream's first frame is due at its reading
// now, and it is steered towards what is heard of the stream, until StopFollowingAudio.
void FollowAudio();
void StopFollowingAudio();

}  // namespace web

namespace web {

// Hands the page samples rendered without the audio output (interleaved stereo), for comparison
// with what the output played.
void DeliverOfflineAudio(const float* samples, int frames);

}  // namespace web
