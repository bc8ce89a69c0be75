// The shell's state that lives for the whole process: the keys held down, whether the
// application is active, the open music device and the random generator.
#pragma once

// Back to the state at process start: no key down, inactive, no music device, the generator
// unseeded and no seed override. For tests and tools that run the program more than once.
void ResetShellState();
