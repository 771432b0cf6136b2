// Shared by the compiler tests: compiling into a plain buffer, running the code, and spelling out
// expected code with the absolute addresses of this process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "tests/support/run_code.h"

using Bytes = std::vector<unsigned char>;

Bytes operator+(Bytes head, const Bytes& tail);
std::string Hex(const unsigned char* bytes, std::size_t count);
std::string Hex(const Bytes& bytes);

Bytes Int32(std::uint32_t value);
Bytes Address(const void* address);
// fld qword [slot]
Bytes Load(const void* slot);
// A two-byte opcode with an address: the memory forms, fstp, push dword.
Bytes WithAddress(unsigned char first, unsigned char second, const void* address);
// mov eax, f; call [HandlerTable + eax*4]
Bytes HandlerCall(int function);
// call [routine field of ExternalFunctionTable[function - 256]]; add esp, 8
Bytes ExtendedCall(int function);
// Two push dword of the 64-bit slot, upper half first.
Bytes PushSlot(const double* slot);
// 90, body, fstp qword [ResultSlot], ret.
Bytes Program(const Bytes& body);

double* Variable(const char* name);

// One compilation, with what it printed.
struct Compiled {
  CompileStatus status;
  int position;
  std::string trace;
};

// Compiles text into code with ResultSlot as result, capturing the trace lines; a fault while
// folding is thrown as EMathError.
Compiled CompileCapturing(const char* text, unsigned char* code);

// A compilation with the compiler's reading of the text recorded: the code's bytes and the
// constants it reads, and the reading (empty unless it compiled).
struct ReadCompilation {
  CompileStatus status;
  Bytes code;
  std::vector<std::uint64_t> constants;  // the ConstantPool's bit patterns afterwards
  std::string reading;
};

// Compiles text into a fresh buffer with the reading recorded; a fault while folding is thrown
// as EMathError.
ReadCompilation CompileReading(const std::string& text);

// Holds that the reading of a formula that compiled gives the formula's code and constants when
// compiled, and reads as itself.
void ExpectReadingCompilesAlike(const std::string& formula, const ReadCompilation& original);
