// krel-log synth: a fast generator of realistic synthetic event logs.
#pragma once

// Runs "krel-log synth [options] OUT" with argv[0] = "synth". Returns the
// exit status (0, 1 on a write error, 2 on bad usage).
int synthCommand(int argc, char** argv);
