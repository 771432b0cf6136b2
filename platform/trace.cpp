#include "platform/trace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output.h"

namespace {

// Room for a few hundred lines: what a stalled reader costs the process at most.
constexpr int TraceBufferSize = 16384;
// Lines go out in blocks of this size, as the C library's buffered output would send them.
constexpr int TraceBlockSize = 4096;

char queued[TraceBufferSize];
int queued_length = 0;

// A description of standard output's pipe, FIFO or device opened anew without waiting, so that
// the flag never reaches the description the program shares with its parent. Reopened when
// standard output changes.
int nonblocking_output = -1;
dev_t nonblocking_device;
ino_t nonblocking_inode;

int NonBlockingOutputFor(const struct stat& output) {
  if (nonblocking_output >= 0 && nonblocking_device == output.st_dev && nonblocking_inode == output.st_ino)
    return nonblocking_output;
  if (nonblocking_output >= 0) close(nonblocking_output);
  nonblocking_output = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  nonblocking_device = output.st_dev;
  nonblocking_inode = output.st_ino;
  return nonblocking_output;
}

// Writes what standard output takes of data without waiting for a reader: -1 with EAGAIN when
// it takes nothing now, -1 with another error when it takes nothing at all.
ssize_t WriteWithoutWaiting(const char* data, size_t size) {
  struct stat output;
  if (fstat(STDOUT_FILENO, &output) != 0) return -1;
  if (S_ISREG(output.st_mode) || S_ISBLK(output.st_mode)) return WriteWithoutSignals(STDOUT_FILENO, data, size);
  if (S_ISSOCK(output.st_mode)) return send(STDOUT_FILENO, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  const int descriptor = NonBlockingOutputFor(output);
  if (descriptor < 0) return -1;
  return WriteWithoutSignals(descriptor, data, size);
}

}  // namespace

void FlushTrace() {
  int sent = 0;
  while (sent < queued_length) {
    const ssize_t written = WriteWithoutWaiting(queued + sent, queued_length - sent);
    if (written > 0) {
      sent += written;
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;  // the reader is behind: the rest waits for the next flush
    } else {
      sent = queued_length;  // the output takes nothing: the lines are lost
    }
  }
  std::memmove(queued, queued + sent, queued_length - sent);
  queued_length -= sent;
}

namespace {

// What is still queued when the process ends goes out as far as the output takes it.
struct FlushAtExit {
  ~FlushAtExit() { FlushTrace(); }
} flush_at_exit;

}  // namespace

void WriteTrace(const char* line, int length) {
  static const bool line_by_line = isatty(STDOUT_FILENO);
  if (length > TraceBufferSize - queued_length) FlushTrace();
  if (length > TraceBufferSize - queued_length) return;  // no room: the line is lost
  std::memcpy(queued + queued_length, line, length);
  queued_length += length;
  if (line_by_line || queued_length >= TraceBlockSize) FlushTrace();
}
