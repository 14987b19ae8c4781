#include "engine/silence_player.h"

void start_silence_player() {}
void stop_silence_player() {}
