#include "platform/code_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/process_memory.h"

namespace {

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
  EXPECT_EQ(PermissionsOf(page), "unmapped");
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
