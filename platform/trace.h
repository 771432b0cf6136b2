// Trace lines on standard output that never hold up or end the program.
//
// Nothing reads the trace, so it must cost the window nothing whatever standard output is: the
// lines wait in a bounded buffer of the process and go out, in order, as far as the descriptor
// takes them without waiting. A regular file or /dev/null gets every line; a pipe or terminal
// that does not keep up loses the lines that no longer fit the buffer; a pipe without a reader,
// a full device or a closed descriptor loses them all, and never raises SIGPIPE; a regular file
// at the process's file-size limit loses the lines beyond it, and never raises SIGXFSZ. One thread
// writes the trace: the program's user-interface thread.
#pragma once

// Queues one line (length bytes, the "\n" included). The buffer goes out once it holds a
// block, or at every line when standard output is a terminal, and when the process exits.
void WriteTrace(const char* line, int length);

// Writes out what standard output takes now of the queued lines.
void FlushTrace();
