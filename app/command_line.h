// The program's command line, for scripts: the Evaluate command without a window, for one
// integral or for a batch of them, help and version. None of it needs a display.
//
//   quorvane                                        the window
//   quorvane --integrate LOWER UPPER INTEGRAND [--trace]
//   quorvane --batch [--json]                       tab-separated lines on standard input
//   quorvane --help | --version
#pragma once

// Does what the arguments ask for and returns the exit status, or -1 when they ask for the window
// (there are none). --integrate prints the result, its estimate and evaluations and the
// integrand as read, and returns 0 when the integral converged, 1 when it did not, and 2 with the
// message box's or error box's text on standard error when the command ended in one. --batch
// writes a line for each line it reads and returns the worst of their statuses. Arguments it
// does not know end in a message and status 2. Whatever was asked, everything printed goes out
// whole and in order, and 3 is returned, with the reason on standard error, when standard output
// could not be written.
int RunCommandLine(int argc, char** argv);
