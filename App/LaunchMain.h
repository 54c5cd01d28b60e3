#pragma once

// The launch module's answer when this launch is to become the running
// instance or run a diagnostic mode: the executable then loads the program.
#define LUMIVAST_RUN_PROGRAM (-1)
// ... or --probe or --switch: the executable then loads the diagnostics' module.
#define LUMIVAST_RUN_DIAGNOSTICS (-2)

extern "C" {
// `lumivast …` as far as Qt Core takes it (lumivast-launch.so):
// an exit code, LUMIVAST_RUN_PROGRAM or LUMIVAST_RUN_DIAGNOSTICS.
int lumivast_launch_main(int argc, char* argv[]);
// The program proper (lumivast-program.so); `heldLock` is the single-instance lock the executable holds
// for it already, or -1.
int lumivast_program_main(int argc, char* argv[], int heldLock);
}
