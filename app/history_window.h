// The History window: every integral the Evaluate command gave since the program started, newest
// first, kept in memory only. A row goes back into the main window's fields with Enter or a
// double click; Ctrl+A selects every row, Ctrl+C copies the selected rows as tab-separated text
// (Ctrl+Shift+C is still the main window's Copy Result). The mouse over a row shows its fields
// whole, which the columns may cut.
#pragma once

#include <FL/Fl_Multi_Browser.H>

#include <functional>
#include <string>

#include "app/evaluate_command.h"
#include "platform/forms.h"

// The rows the history keeps: the newest, the oldest making room. Held in a fixed table, so
// that the history takes no more memory the longer the program runs.
constexpr int HistoryLength = 200;

// One integral as the main window showed it. A field's text that the command took fits its
// buffer; a result text or tooltip is cut where it would not fit (none is that long).
struct HistoryEntry {
  char lower[FormulaBufferSize], upper[FormulaBufferSize], integrand[FormulaBufferSize];
  char result[48];          // the result text
  char estimate[16];        // the error estimate's magnitude
  char result_tooltip[1024];  // the result field's tooltip, for putting it back: its estimate and
                              // limitation lines and the reading (at most about 700 characters)
  long evaluations;
  bool converged;
};

// The entries held, at most HistoryLength.
int HistoryCount();

// An entry by its age: 0 is the newest.
const HistoryEntry& HistoryAt(int age);

// Adds an integral, and lists it in the window if the window exists.
void RecordEvaluation(const char* lower, const char* upper, const char* integrand, const char* result,
                      const char* estimate, const char* result_tooltip, long evaluations, bool converged);

// Forgets every entry.
void ClearHistory();

// The list, which takes Enter, Ctrl+A and Ctrl+C itself.
class THistoryList : public Fl_Multi_Browser {
 public:
  THistoryList(int left, int top, int width, int height);
  std::function<void()> OnEnter, OnCopy;
  // The tooltip of a row (from 1), shown while the mouse is over it.
  std::function<std::string(int line)> RowTooltip;
  // The row under the point y of the window, 0 where there is none.
  int LineAt(int y);

 protected:
  int handle(int event) override;

 private:
  // Shows the tooltip of the row under the mouse.
  void ShowRowTooltip();
  std::string row_tooltip_;
};

class THistoryWindow : public TForm {
 public:
  THistoryWindow();

  THistoryList* List;
  // Called with the row that Enter or a double click chose.
  std::function<void(const HistoryEntry&)> OnRecall;

  // Moves the window beside main, off other where the screen has room (PlaceBesideWindow),
  // shrunk where it has not, so that it covers none of main.
  void MoveBeside(Fl_Window& main, Fl_Window* other);
  // Lists the history afresh, newest first, nothing selected.
  void Refresh();
  // The selected rows as tab-separated lines, newest first, under a line of the columns'
  // headings: limits, integrand, result, estimate, evaluations, and whether the row converged
  // ("yes" or "no"); empty when no row is selected.
  std::string SelectedRowsText() const;
  // Puts the selected rows on the clipboard as SelectedRowsText.
  void CopySelectedRows();

 private:
  void RecallFocusedRow();
};

// Created when it is first asked for; owned by the application.
extern THistoryWindow* HistoryWindow;

// The client area at its full size, in designed pixels.
extern const FormSize HistoryWindowSize;
