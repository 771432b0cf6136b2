// The program's start-up up to its event loop, as the program, its tests, the benchmarks and the
// fuzzers run it.
#pragma once

// Sends the compiler's trace lines to standard output, initialises the application and creates
// the main window, whose creation runs the first Evaluate command, and the About box. Throws
// what the start-up command or the toolkit throws.
void StartProgram();
