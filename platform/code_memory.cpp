#include "platform/code_memory.h"

#include <new>
#include <sys/mman.h>

unsigned char* AllocateCodePage() {
  void* page = mmap(nullptr, CodePageSize, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) throw std::bad_alloc();
  return static_cast<unsigned char*>(page);
}

void OpenCodePage(unsigned char* page) {
  if (mprotect(page, CodePageSize, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
}

void SealCodePage(unsigned char* page) {
  if (mprotect(page, CodePageSize, PROT_READ | PROT_EXEC) != 0) throw std::bad_alloc();
}

void FreeCodePage(unsigned char* page) { munmap(page, CodePageSize); }
