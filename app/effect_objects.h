// The effect objects of the running program, made by the effect table's `make` and never
// destroyed, so they and the images they load stay reachable from here until the process ends.
#pragma once

#include "effects/blob_effect.h"
#include "effects/bump_effect.h"
#include "effects/torus/torus_effect.h"
#include "effects/tunnel_effect.h"
#include "effects/wave_effect.h"

extern CBumpEffect* bumpEffect;
extern CWaveEffect* waveEffect;
extern CBlobEffect* blobEffect;
extern CTorusEffect* torusEffect;
extern CTunnelEffect* tunnelEffect;
