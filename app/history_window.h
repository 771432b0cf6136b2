// The History window: every integral the Evaluate command gave since the program started, newest
// first, kept in memory only. A row goes back into the main window's fields with Enter or a
// double click; Ctrl+C copies the selected rows as tab-separated text.
#pragma once

#include <FL/Fl_Multi_Browser.H>

#include <functional>
#include <string>
#include <vector>

#include "platform/forms.h"

// One integral as the main window showed it.
struct HistoryEntry {
  std::string lower, upper, integrand;  // the fields' texts
  std::string result, estimate;         // the result text and the error estimate's magnitude
  long evaluations;
  bool converged;
  std::string result_tooltip;           // the result field's tooltip, for putting it back
};

// The integrals since start, oldest first.
extern std::vector<HistoryEntry> EvaluationHistory;

// Adds an integral to the history and to the window's list if the window exists.
void RecordEvaluation(const HistoryEntry& entry);

// The list, which takes Enter and Ctrl+C itself.
class THistoryList : public Fl_Multi_Browser {
 public:
  THistoryList(int left, int top, int width, int height);
  std::function<void()> OnEnter, OnCopy;

 protected:
  int handle(int event) override;
};

class THistoryWindow : public TForm {
 public:
  THistoryWindow();

  THistoryList* List;
  // Called with the row that Enter or a double click chose.
  std::function<void(const HistoryEntry&)> OnRecall;

  // Lists EvaluationHistory afresh, newest first, nothing selected.
  void Refresh();
  // The selected rows as tab-separated lines, newest first: limits, integrand, result, estimate,
  // evaluations.
  std::string SelectedRowsText() const;
  // Puts the selected rows on the clipboard as SelectedRowsText.
  void CopySelectedRows();

 private:
  // The entry of a list line (1 is the newest).
  const HistoryEntry& EntryOfLine(int line) const;
  void RecallFocusedRow();
};

// Created when it is first asked for; owned by the application.
extern THistoryWindow* HistoryWindow;
