// A program that uses nothing of the platform but the number check. The start-up test runs it
// with its standard descriptors closed; it reports on descriptor 3 the control word it runs
// under and where descriptors 0, 1 and 2 lead, with the way each is open ("r", "w" or "rw").
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/conversions.h"

int main() {
  StrToFloat("1.5");
  unsigned short word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04x", word & ~0x40);
  std::string report = hex;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    char link[64], target[256];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    const int mode = fcntl(descriptor, F_GETFL) & O_ACCMODE;
    report += " " + std::string(target, length > 0 ? length : 0);
    report += mode == O_RDONLY ? "(r)" : mode == O_WRONLY ? "(w)" : "(rw)";
  }
  return write(3, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
}
