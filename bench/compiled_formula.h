// A formula compiled into the code page and run the way the window runs its integrand: made
// current, then called through EvaluateIntegrand bound to x, which stores the abscissa, calls the
// code and reads ResultSlot. One at a time, as the process has one code page.
#pragma once

#include "app/evaluate_command.h"
#include "compiler/compiler.h"
#include "platform/code_memory.h"

#include <stdexcept>
#include <string>

class CompiledFormula {
 public:
  explicit CompiledFormula(const char* text) {
    int position;
    const CompileStatus status = CompileExpression(text, page_.Open(CodeBufferSize), &ResultSlot, &position);
    code_ = page_.Entry<void()>();
    if (status != NoError) throw std::runtime_error(std::string("does not compile: ") + text);
  }
  CompiledFormula(const CompiledFormula&) = delete;
  CompiledFormula& operator=(const CompiledFormula&) = delete;

  // Makes this formula the one that EvaluateIntegrand runs.
  void MakeCurrent() const { CurrentCode = code_; }

  double operator()(double at) const {
    MakeCurrent();
    return CompiledIntegrand()(at);
  }

 private:
  CodePage page_;
  void (*code_)();
};
