// The tune rendered straight through, without the audio output, by the same reader, sequencer and
// synthesiser that play it live: what the live output's first seconds must equal.
#pragma once

// Hands the page the first seconds of music.mid; false where the tune or the SoundFont is missing.
bool RenderMusic(int seconds);
