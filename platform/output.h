// Standard output for a reader that must get all of it: a script reading what the command line
// prints.
//
// Everything goes through one buffer of the process and out with writes that wait for the reader
// (on a description that does not wait, too), so a slow reader gets every byte, in the order
// written. The buffer goes out when it is full, after every text that ends a line when standard
// output is a terminal, and at FlushOutput. The first write that fails (a full device, a
// descriptor not open for writing, a pipe without a reader, a file at the process's file-size
// limit) ends the output: what is queued then or later is dropped, and OutputError says why. A
// write never raises SIGPIPE or SIGXFSZ. One thread writes the output.
#pragma once

#include <cstddef>
#include <sys/types.h>

// write() with SIGPIPE and SIGXFSZ held back: a write that would raise one fails with EPIPE or
// EFBIG instead of ending the process, and the signal it raised is taken back.
ssize_t WriteWithoutSignals(int descriptor, const char* data, size_t size);

// Writes all of data to descriptor, waiting as long as it takes; false, with errno set, when a
// write fails.
bool WriteWhole(int descriptor, const char* data, size_t size);

// Queues length bytes for standard output. Of the traces' form, so that trace lines can take the
// same way.
void WriteOutput(const char* text, int length);

// Writes out everything queued; false once the output has failed.
bool FlushOutput();

// The error with which standard output failed (errno's value); 0 while it has not.
int OutputError();
