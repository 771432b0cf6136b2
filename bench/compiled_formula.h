// A formula compiled into the code page and run the way the window's integrand runs it: store x,
// call the code, read ResultSlot. One at a time, as the process has one code page.
#pragma once

#include "compiler/compiler.h"
#include "platform/code_memory.h"

#include <stdexcept>
#include <string>

class CompiledFormula {
 public:
  explicit CompiledFormula(const char* text) : x_(FindVariable("x")) {
    int position;
    const CompileStatus status = CompileExpression(text, page_.Open(), &ResultSlot, &position);
    page_.Seal();
    code_ = page_.Entry<void()>();
    if (status != NoError) throw std::runtime_error(std::string("does not compile: ") + text);
  }
  CompiledFormula(const CompiledFormula&) = delete;
  CompiledFormula& operator=(const CompiledFormula&) = delete;

  double operator()(double at) const {
    *x_ = at;
    code_();
    return ResultSlot;
  }

 private:
  CodePage page_;
  void (*code_)();
  double* x_;
};
