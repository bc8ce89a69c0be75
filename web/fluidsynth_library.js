// The synthesiser's C API for the program, carried to the FluidSynth module that the page loads
// beside it (Module.ordinelFluid). Strings and buffers are copied between the two memories.
mergeInto(LibraryManager.library, {
  $ordinelFluidCall: function (name, args) {
    const fluid = Module.ordinelFluid;
    return fluid ? fluid['_' + name].apply(null, args) : 0;
  },
  $ordinelFluidString: function (pointer) {
    const fluid = Module.ordinelFluid;
    const text = UTF8ToString(pointer);
    const length = fluid.lengthBytesUTF8(text) + 1;
    const copy = fluid._malloc(length);
    fluid.stringToUTF8(text, copy, length);
    return copy;
  },
  $ordinelFluidScratch: {pointer: 0, bytes: 0},

  // The module's log goes quiet; a handler of the program's own cannot be called from there.
  fluid_set_log_function__deps: ['$ordinelFluidCall'],
  fluid_set_log_function: function (level, handler, data) {
    return ordinelFluidCall('fluid_set_log_function', [level, 0, 0]);
  },
  new_fluid_settings__deps: ['$ordinelFluidCall'],
  new_fluid_settings: function () {
    return ordinelFluidCall('new_fluid_settings', []);
  },
  delete_fluid_settings__deps: ['$ordinelFluidCall'],
  delete_fluid_settings: function (settings) {
    ordinelFluidCall('delete_fluid_settings', [settings]);
  },
  fluid_settings_setnum__deps: ['$ordinelFluidString'],
  fluid_settings_setnum: function (settings, name, value) {
    const fluid = Module.ordinelFluid;
    const copy = ordinelFluidString(name);
    const result = fluid._fluid_settings_setnum(settings, copy, value);
    fluid._free(copy);
    return result;
  },
  fluid_settings_setint__deps: ['$ordinelFluidString'],
  fluid_settings_setint: function (settings, name, value) {
    const fluid = Module.ordinelFluid;
    const copy = ordinelFluidString(name);
    const result = fluid._fluid_settings_setint(settings, copy, value);
    fluid._free(copy);
    return result;
  },
  fluid_settings_get_type__deps: ['$ordinelFluidString'],
  fluid_settings_get_type: function (settings, name) {
    const fluid = Module.ordinelFluid;
    if (!fluid) {
      return -1;
    }
    const copy = ordinelFluidString(name);
    const result = fluid._fluid_settings_get_type(settings, copy);
    fluid._free(copy);
    return result;
  },
  new_fluid_synth__deps: ['$ordinelFluidCall'],
  new_fluid_synth: function (settings) {
    return ordinelFluidCall('new_fluid_synth', [settings]);
  },
  delete_fluid_synth__deps: ['$ordinelFluidCall'],
  delete_fluid_synth: function (synth) {
    ordinelFluidCall('delete_fluid_synth', [synth]);
  },
  // The file moves from the program's file system into the synthesiser module's.
  fluid_synth_sfload: function (synth, filename, resetPresets) {
    const fluid = Module.ordinelFluid;
    if (!fluid) {
      return -1;
    }
    const path = UTF8ToString(filename);
    let bytes;
    try {
      bytes = FS.readFile(path);
    } catch (error) {
      return -1;
    }
    const inside = '/ordinel.sf2';
    fluid.FS.writeFile(inside, bytes);
    const copy = fluid._malloc(inside.length + 1);
    fluid.stringToUTF8(inside, copy, inside.length + 1);
    const result = fluid._fluid_synth_sfload(synth, copy, resetPresets);
    fluid._free(copy);
    return result;
  },
  fluid_synth_pin_preset__deps: ['$ordinelFluidCall'],
  fluid_synth_pin_preset: function (synth, soundFont, bank, program) {
    return ordinelFluidCall('fluid_synth_pin_preset', [synth, soundFont, bank, program]);
  },
  fluid_synth_noteon__deps: ['$ordinelFluidCall'],
  fluid_synth_noteon: function (synth, channel, key, velocity) {
    return ordinelFluidCall('fluid_synth_noteon', [synth, channel, key, velocity]);
  },
  fluid_synth_noteoff__deps: ['$ordinelFluidCall'],
  fluid_synth_noteoff: function (synth, channel, key) {
    return ordinelFluidCall('fluid_synth_noteoff', [synth, channel, key]);
  },
  fluid_synth_key_pressure__deps: ['$ordinelFluidCall'],
  fluid_synth_key_pressure: function (synth, channel, key, value) {
    return ordinelFluidCall('fluid_synth_key_pressure', [synth, channel, key, value]);
  },
  fluid_synth_cc__deps: ['$ordinelFluidCall'],
  fluid_synth_cc: function (synth, channel, control, value) {
    return ordinelFluidCall('fluid_synth_cc', [synth, channel, control, value]);
  },
  fluid_synth_program_change__deps: ['$ordinelFluidCall'],
  fluid_synth_program_change: function (synth, channel, program) {
    return ordinelFluidCall('fluid_synth_program_change', [synth, channel, program]);
  },
  fluid_synth_channel_pressure__deps: ['$ordinelFluidCall'],
  fluid_synth_channel_pressure: function (synth, channel, value) {
    return ordinelFluidCall('fluid_synth_channel_pressure', [synth, channel, value]);
  },
  fluid_synth_pitch_bend__deps: ['$ordinelFluidCall'],
  fluid_synth_pitch_bend: function (synth, channel, value) {
    return ordinelFluidCall('fluid_synth_pitch_bend', [synth, channel, value]);
  },
  fluid_synth_sysex: function (synth, data, length, response, responseLength, handled, dryRun) {
    const fluid = Module.ordinelFluid;
    if (!fluid) {
      return -1;
    }
    const copy = fluid._malloc(length);
    fluid.HEAPU8.set(HEAPU8.subarray(data, data + length), copy);
    const result = fluid._fluid_synth_sysex(synth, copy, length, 0, 0, 0, dryRun);
    fluid._free(copy);
    return result;
  },
  // Both channels interleaved into the program's buffer, through a scratch buffer of the module.
  fluid_synth_write_float__deps: ['$ordinelFluidScratch'],
  fluid_synth_write_float: function (synth, frames, left, leftOffset, leftStride, right,
                                     rightOffset, rightStride) {
    const fluid = Module.ordinelFluid;
    const bytes = frames * 8;
    if (!fluid) {
      HEAPF32.fill(0, left >> 2, (left >> 2) + frames * 2);
      return 0;
    }
    if (ordinelFluidScratch.bytes < bytes) {
      if (ordinelFluidScratch.pointer) {
        fluid._free(ordinelFluidScratch.pointer);
      }
      ordinelFluidScratch.pointer = fluid._malloc(bytes);
      ordinelFluidScratch.bytes = bytes;
    }
    const scratch = ordinelFluidScratch.pointer;
    const result = fluid._fluid_synth_write_float(synth, frames, scratch, leftOffset, leftStride,
                                                  scratch, rightOffset, rightStride);
    HEAPU8.set(fluid.HEAPU8.subarray(scratch, scratch + bytes), left);
    return result;
  },
});
