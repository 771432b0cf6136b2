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
  // Anonymous read-and-execute memory: where sealed code pages live.
  long anonymous_executable_bytes;
};

MappingCounts CountMappings(const std::vector<Mapping>& mappings);

bool IsWritableAndExecutable(const Mapping& mapping);

// The mapping that holds address, or null.
const Mapping* MappingHolding(const std::vector<Mapping>& mappings, const void* address);

// The permissions of the mapping that holds address at this moment ("r-xp"), or "unmapped".
std::string PermissionsOf(const void* address);

// Resident memory in bytes (/proc/self/statm).
long ResidentBytes();

// Bytes that malloc has handed out and not yet taken back.
long HeapBytesInUse();
