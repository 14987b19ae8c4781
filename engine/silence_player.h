#pragma once
// Keeps the output device busy while recording so that capturing what it plays never starves.
// Nothing to do here: the sound server's monitor delivers silence when nothing plays.

void start_silence_player();
void stop_silence_player();
