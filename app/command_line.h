// The program's command line, for scripts: the Evaluate command without a window, help and
// version. None of it needs a display.
//
//   quorvane                                        the window
//   quorvane --integrate LOWER UPPER INTEGRAND [--trace]
//   quorvane --help | --version
#pragma once

// Does what the arguments ask for and returns the exit status, or -1 when they ask for the window
// (there are none). --integrate prints the result, its estimate and evaluations and the
// integrand as read, and returns 0 when the integral converged, 1 when it did not, and 2 with the
// message box's or error box's text on standard error when the command ended in one. Arguments
// it does not know end in a message and status 2.
int RunCommandLine(int argc, char** argv);
