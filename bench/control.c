/* ordinel-control: the trivial program the real one is measured beside (bench/compare.sh).
 *   ordinel-control SECONDS [SOUNDFONT MUSIC.mid]
 * Opens a 640 x 400 window, fills its surface with one changing colour and presents it every
 * 10 ms for SECONDS, and with a SoundFont and a tune plays the tune with FluidSynth's own MIDI
 * player through SDL audio at 44.1 kHz. Escape or the close box ends it sooner. */
#include <SDL.h>
#include <fluidsynth.h>
#include <stdio.h>
#include <stdlib.h>

enum { kRate = 44100, kIntervalMs = 10 };

static void Render(void* synth, Uint8* stream, int length) {
  float* samples = (float*)stream;
  const int frames = length / (int)(2 * sizeof(float));
  fluid_synth_write_float(synth, frames, samples, 0, 2, samples, 1, 2);
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    fprintf(stderr, "usage: ordinel-control SECONDS [SOUNDFONT MUSIC.mid]\n");
    return 2;
  }
  const Uint32 seconds = (Uint32)strtoul(argv[1], NULL, 10);
  /* The window surface goes to the X server by shared memory, as the program's does, not through
   * a GL renderer. */
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | (argc == 4 ? SDL_INIT_AUDIO : 0)) != 0) {
    fprintf(stderr, "ordinel-control: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Ordinel control", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 400, 0);
  if (window == NULL) {
    fprintf(stderr, "ordinel-control: %s\n", SDL_GetError());
    return 1;
  }

  fluid_settings_t* settings = NULL;
  fluid_synth_t* synth = NULL;
  fluid_player_t* player = NULL;
  SDL_AudioDeviceID device = 0;
  if (argc == 4) {
    settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    synth = new_fluid_synth(settings);
    if (fluid_synth_sfload(synth, argv[2], 1) == FLUID_FAILED) {
      fprintf(stderr, "ordinel-control: cannot load %s\n", argv[2]);
      return 1;
    }
    player = new_fluid_player(synth);
    if (fluid_player_add(player, argv[3]) != FLUID_OK) {
      fprintf(stderr, "ordinel-control: cannot read %s\n", argv[3]);
      return 1;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Render;
    want.userdata = synth;
    device = SDL_OpenAudioDevice(NULL, 0, &want, NULL, 0);
    if (device == 0) {
      fprintf(stderr, "ordinel-control: %s\n", SDL_GetError());
      return 1;
    }
    fluid_player_play(player);
    SDL_PauseAudioDevice(device, 0);
  }

  const Uint32 start = SDL_GetTicks();
  Uint32 next = start;
  Uint8 shade = 0;
  int running = 1;
  while (running && SDL_GetTicks() - start < 1000 * seconds) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT ||
          (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
        running = 0;
      }
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, shade, (Uint8)(shade / 2), 64));
    ++shade;
    SDL_UpdateWindowSurface(window);
    next += kIntervalMs;
    const Uint32 now = SDL_GetTicks();
    if ((Sint32)(next - now) > 0) {
      SDL_Delay(next - now);
    } else {
      next = now;
    }
  }

  if (device != 0) {
    SDL_CloseAudioDevice(device);
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
