// A recording that runs until it is killed: the engine records the synthetic picture and the
// computer's sound (the default output's monitor) into the file named by the one argument. The
// tests that kill a recording start it; it dies with the process that started it.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "tests/engine/engine_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() == 1) return 3;
  using namespace palvo::test;
  CEncoder& encoder = engine();
  if (encoder.set_output(target_for(argv[1])) != 0 || encoder.init(small_video(320, 240), stereo_audio()) < 0) return 1;
  encoder.start();
  Producer producer(320, 240);
  producer.start();
  for (;;) ::pause();
}
