#include "platform/output.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// The signals that a write raises along with its error: a pipe without a reader, a file at the
// process's file-size limit.
struct WriteSignal {
  int signal;
  int error;
};

const WriteSignal WriteSignals[] = {
    {SIGPIPE, EPIPE},
    {SIGXFSZ, EFBIG},
};

// Large enough that a script's thousands of short lines cost a write each few hundred.
constexpr int OutputBufferSize = 65536;

char queued[OutputBufferSize];
int queued_length = 0;
int output_error = 0;

}  // namespace

ssize_t WriteWithoutSignals(int descriptor, const char* data, size_t size) {
  sigset_t held, saved;
  sigemptyset(&held);
  for (const WriteSignal& raised : WriteSignals) sigaddset(&held, raised.signal);
  pthread_sigmask(SIG_BLOCK, &held, &saved);
  ssize_t written = write(descriptor, data, size);
  const int error = errno;
  for (const WriteSignal& raised : WriteSignals) {
    if (written >= 0 || error != raised.error || sigismember(&saved, raised.signal)) continue;
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, raised.signal);
    const struct timespec now = {0, 0};
    sigtimedwait(&taken, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  errno = error;
  return written;
}

bool WriteWhole(int descriptor, const char* data, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    const ssize_t written = WriteWithoutSignals(descriptor, data + sent, size - sent);
    if (written > 0) {
      sent += written;
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A description that the parent made non-blocking: wait here as a blocking write would.
      struct pollfd ready = {descriptor, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else {
      if (written == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

bool FlushOutput() {
  if (output_error == 0 && queued_length > 0 && !WriteWhole(STDOUT_FILENO, queued, queued_length))
    output_error = errno;
  queued_length = 0;
  return output_error == 0;
}

void WriteOutput(const char* text, int length) {
  static const bool line_by_line = isatty(STDOUT_FILENO);
  while (length > 0 && output_error == 0) {
    const int taken = length < OutputBufferSize - queued_length ? length : OutputBufferSize - queued_length;
    std::memcpy(queued + queued_length, text, taken);
    queued_length += taken;
    text += taken;
    length -= taken;
    if (queued_length == OutputBufferSize) FlushOutput();
  }
  if (line_by_line && queued_length > 0 && queued[queued_length - 1] == '\n') FlushOutput();
}

int OutputError() { return output_error; }
