#include "platform/code_memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The permissions of the mapping that holds address, as /proc/self/maps shows them ("r-xp").
std::string PermissionsOf(const void* address) {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  char line[512];
  std::string found;
  unsigned long low, high;
  char permissions[5];
  while (maps && std::fgets(line, sizeof line, maps)) {
    if (std::sscanf(line, "%lx-%lx %4s", &low, &high, permissions) == 3 &&
        low <= reinterpret_cast<unsigned long>(address) &&
        reinterpret_cast<unsigned long>(address) < high)
      found = permissions;
  }
  if (maps) std::fclose(maps);
  return found;
}

TEST(CodeMemory, PageIsWritableOrExecutableNeverBoth) {
  unsigned char* page = AllocateCodePage();
  EXPECT_EQ(PermissionsOf(page), "r-xp");
  OpenCodePage(page);
  EXPECT_EQ(PermissionsOf(page), "rw-p");
  const unsigned char return_one[] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};  // mov eax, 1; ret
  std::memcpy(page, return_one, sizeof return_one);
  SealCodePage(page);
  EXPECT_EQ(PermissionsOf(page), "r-xp");
  EXPECT_EQ(reinterpret_cast<int (*)()>(page)(), 1);
  FreeCodePage(page);
  EXPECT_EQ(PermissionsOf(page), "");
}

TEST(CodeMemory, PageLiesBetweenInaccessibleGuardPages) {
  unsigned char* page = AllocateCodePage();
  EXPECT_EQ(PermissionsOf(page - 1), "---p");
  EXPECT_EQ(PermissionsOf(page + CodePageSize), "---p");
  OpenCodePage(page);
  EXPECT_EQ(PermissionsOf(page - 1), "---p");
  EXPECT_EQ(PermissionsOf(page + CodePageSize), "---p");
  FreeCodePage(page);
}

}  // namespace
