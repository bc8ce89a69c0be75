// The synthesiser's C API as the web build reaches it: the functions the program calls, each
// carried by web/fluidsynth_library.js to the synthesiser module that the page loads beside the
// program. The handles are that module's own addresses, opaque here.
#pragma once

extern "C" {

struct fluid_settings_t;
struct fluid_synth_t;

enum {
  FLUID_FAILED = -1,
  FLUID_OK = 0,
};

enum {
  FLUID_NO_TYPE = -1,
  FLUID_NUM_TYPE = 0,
  FLUID_INT_TYPE = 1,
  FLUID_STR_TYPE = 2,
  FLUID_SET_TYPE = 3,
};

enum fluid_log_level {
  FLUID_PANIC,
  FLUID_ERR,
  FLUID_WARN,
  FLUID_INFO,
  FLUID_DBG,
  LAST_LOG_LEVEL,
};

using fluid_log_function_t = void (*)(int level, const char* message, void* data);
// Only a null handler (nothing logged) reaches the module: the program's functions cannot run
// there.
fluid_log_function_t fluid_set_log_function(int level, fluid_log_function_t function, void* data);

fluid_settings_t* new_fluid_settings();
void delete_fluid_settings(fluid_settings_t* settings);
int fluid_settings_setnum(fluid_settings_t* settings, const char* name, double value);
int fluid_settings_setint(fluid_settings_t* settings, const char* name, int value);
int fluid_settings_get_type(fluid_settings_t* settings, const char* name);

fluid_synth_t* new_fluid_synth(fluid_settings_t* settings);
void delete_fluid_synth(fluid_synth_t* synth);
// Loads a file of the program's own file system into the synthesiser.
int fluid_synth_sfload(fluid_synth_t* synth, const char* filename, int resetPresets);
// Keeps a preset's samples loaded where samples are loaded on demand.
int fluid_synth_pin_preset(fluid_synth_t* synth, int soundFont, int bank, int program);

int fluid_synth_noteon(fluid_synth_t* synth, int channel, int key, int velocity);
int fluid_synth_noteoff(fluid_synth_t* synth, int channel, int key);
int fluid_synth_key_pressure(fluid_synth_t* synth, int channel, int key, int value);
int fluid_synth_cc(fluid_synth_t* synth, int channel, int control, int value);
int fluid_synth_program_change(fluid_synth_t* synth, int channel, int program);
int fluid_synth_channel_pressure(fluid_synth_t* synth, int channel, int value);
int fluid_synth_pitch_bend(fluid_synth_t* synth, int channel, int value);
int fluid_synth_sysex(fluid_synth_t* synth, const char* data, int length, char* response,
                      int* responseLength, int* handled, int dryRun);
// Interleaved stereo into the program's own memory.
int fluid_synth_write_float(fluid_synth_t* synth, int frames, void* left, int leftOffset,
                            int leftStride, void* right, int rightOffset, int rightStride);
}
