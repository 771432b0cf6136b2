// A formula compiled into its own code page and run the way the window's integrand runs it:
// store x, call the code, read ResultSlot.
#pragma once

#include "compiler/compiler.h"
#include "platform/code_memory.h"

#include <stdexcept>
#include <string>

class CompiledFormula {
 public:
  explicit CompiledFormula(const char* text) : code_(AllocateCodePage()), x_(FindVariable("x")) {
    int position;
    if (CompileExpression(text, code_, &ResultSlot, &position) != NoError) {
      FreeCodePage(code_);
      throw std::runtime_error(std::string("does not compile: ") + text);
    }
  }
  ~CompiledFormula() { FreeCodePage(code_); }
  CompiledFormula(const CompiledFormula&) = delete;
  CompiledFormula& operator=(const CompiledFormula&) = delete;

  double operator()(double at) const {
    *x_ = at;
    reinterpret_cast<void (*)()>(code_)();
    return ResultSlot;
  }

 private:
  unsigned char* code_;
  double* x_;
};
