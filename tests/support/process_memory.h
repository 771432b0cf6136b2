// What the kernel says about this process's memory: its mappings and its resident size.
#pragma once

#include <string>
#include <vector>

struct Mapping {
  unsigned long start, end;
  std::string permissions;  // "rwxp" style, as /proc/self/maps writes it
  std::string path;         // empty for anonymous memory
};

// The mappings of the process at this moment.
std::vector<Mapping> ReadMappings();

struct MappingCounts {
  int mappings;
  int writable_and_executable;
  // Executable memory that no file holds: anonymous, private or shared (the code page).
  long code_executable_bytes;
  // Views of the code page's memory that can write it: one while a command holds the page.
  int code_writable_views;
};

MappingCounts CountMappings(const std::vector<Mapping>& mappings);

bool IsWritableAndExecutable(const Mapping& mapping);

// Whether mapping shows the code page's shared memory, at its executable address or writable.
bool IsCodePageView(const Mapping& mapping);

// The mapping that holds address, or null.
const Mapping* MappingHolding(const std::vector<Mapping>& mappings, const void* address);

// The permissions of the mapping that holds address at this moment ("r-xp"), or "unmapped".
std::string PermissionsOf(const void* address);

// Resident memory in bytes (/proc/self/statm).
long ResidentBytes();

// Bytes that malloc has handed out and not yet taken back.
long HeapBytesInUse();
