/*
 * Reads the process's mappings, resident size and heap use from /proc/self and malloc's own
 * counters. ReadMappings parses a snapshot that CountMappings and MappingHolding then work on, so
 * changes made later show only after another read. PermissionsOf takes its own snapshot at each
 * call.
 */
#include "tests/support/process_memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace {

// The whole of a /proc file; the kernel writes it afresh for every read from its start.
std::string ReadProcFile(const char* path) {
  std::string text;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[16384];
  // One read may return only part of the file, so reading goes on until 0; an error ends it too
  // and keeps the text so far.
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

}  // namespace

std::vector<Mapping> ReadMappings() {
  std::vector<Mapping> mappings;
  const std::string text = ReadProcFile("/proc/self/maps");
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    const std::string line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    unsigned long start, end;
    char permissions[8];
    // %n is not counted in sscanf's result and is stored only if scanning gets that far, hence the
    // start at 0 and the test against three fields.
    int path_offset = 0;
    // start-end perms offset dev inode path
    if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %n", &start, &end, permissions, &path_offset) < 3)
      continue;
    mappings.push_back({start, end, permissions, path_offset > 0 ? line.substr(path_offset) : std::string()});
  }
  return mappings;
}

bool IsWritableAndExecutable(const Mapping& mapping) {
  return mapping.permissions.size() >= 3 && mapping.permissions[1] == 'w' && mapping.permissions[2] == 'x';
}

// Shared anonymous memory shows as a deleted /dev/zero; the code page is the process's only such.
bool IsCodePageView(const Mapping& mapping) {
  return mapping.path == "/dev/zero (deleted)" && mapping.permissions.size() == 4 && mapping.permissions[3] == 's';
}

MappingCounts CountMappings(const std::vector<Mapping>& mappings) {
  MappingCounts counts{static_cast<int>(mappings.size()), 0, 0, 0};
  for (const Mapping& mapping : mappings) {
    if (IsWritableAndExecutable(mapping)) ++counts.writable_and_executable;
    const bool code = mapping.path.empty() || IsCodePageView(mapping);
    // Exactly "r-x": a mapping that is "rwx" is counted above but adds no bytes here, nor do named
    // ones such as [vdso].
    if (code && mapping.permissions.compare(0, 3, "r-x") == 0)
      counts.code_executable_bytes += static_cast<long>(mapping.end - mapping.start);
    if (IsCodePageView(mapping) && mapping.permissions[1] == 'w') ++counts.code_writable_views;
  }
  return counts;
}

// The end is exclusive, so an address where two mappings meet belongs to the upper one. The result
// points into mappings and is valid only while that vector is unchanged.
const Mapping* MappingHolding(const std::vector<Mapping>& mappings, const void* address) {
  const auto where = reinterpret_cast<unsigned long>(address);
  for (const Mapping& mapping : mappings)
    if (where >= mapping.start && where < mapping.end) return &mapping;
  return nullptr;
}

std::string PermissionsOf(const void* address) {
  const std::vector<Mapping> mappings = ReadMappings();
  const Mapping* mapping = MappingHolding(mappings, address);
  return mapping ? mapping->permissions : "unmapped";
}

long ResidentBytes() {
  const std::string statm = ReadProcFile("/proc/self/statm");
  long size = 0, resident = 0;
  if (std::sscanf(statm.c_str(), "%ld %ld", &size, &resident) != 2) return -1;
  // statm counts pages: with 4096-byte pages, 500 resident pages give 2048000 bytes.
  return resident * sysconf(_SC_PAGESIZE);
}

long HeapBytesInUse() {
  const struct mallinfo2 heap = mallinfo2();
  // Large blocks get their own mmap and are counted in hblkhd, not in uordblks.
  return static_cast<long>(heap.uordblks + heap.hblkhd);
}
