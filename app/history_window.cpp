#include "app/history_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Tooltip.H>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/refusal_texts.h"

THistoryWindow* HistoryWindow;

namespace {

constexpr int ClientWidth = 600, ClientHeight = 240;
constexpr int Margin = 8, HeadingHeight = 16;
// Where the screen has no room for the whole window beside the main window and the Plot, it
// shrinks down to this much before it covers the Plot: the headings and a few rows.
constexpr int LeastWidth = 300, LeastHeight = 90;

}  // namespace

const FormSize HistoryWindowSize = {ClientWidth, ClientHeight};

namespace {

struct Column {
  const char* heading;
  int width;
};

// The widths add up to 584, the client width less a margin on each side. ListLine and CopiedLine
// must write their cells in this order.
const Column Columns[] = {
    {"Lower Limit",  80},
    {"Upper Limit",  80},
    {"Integrand",   176},
    {"Result",      128},
    {"Estimate",     56},
    {"Evaluations",  64},
};
constexpr int ColumnCount = sizeof Columns / sizeof Columns[0];

// The browser's column widths, ended by 0 as it wants them.
int ColumnWidths[ColumnCount + 1];

// A text as one cell: a tab or line break the user typed would split it, so every control
// character becomes a blank.
std::string Cell(const std::string& text) {
  std::string cell(text);
  for (char& c : cell)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = ' ';
  return cell;
}

// The history as a ring: the newest entry at NewestEntry, HeldEntries of them.
HistoryEntry Entries[HistoryLength];
// Starts on the last slot, so that the first evaluation steps round to slot 0.
int NewestEntry = HistoryLength - 1;
int HeldEntries;

// As much of text as buffer holds, with its NUL.
void CopyText(char* buffer, std::size_t size, const char* text) {
  // A longer text is cut: a buffer of 8 takes at most 7 characters. size must be at least 1, or
  // size - 1 wraps round.
  const std::size_t length = strnlen(text, size - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

std::string EvaluationsText(const HistoryEntry& entry) { return std::to_string(entry.evaluations); }

// A list line: each cell starts with "@." so that a text beginning with "@" is not taken for a
// format, and the result of an integral that did not converge in red.
std::string ListLine(const HistoryEntry& entry) {
  // The colour code has to come before "@.", which ends the reading of format codes in its cell.
  const std::string red = "@C" + std::to_string(FL_RED);
  return "@." + Cell(entry.lower) + "\t@." + Cell(entry.upper) + "\t@." + Cell(entry.integrand) +
         "\t" + (entry.converged ? "" : red) + "@." + entry.result + "\t@." + entry.estimate +
         "\t@." + EvaluationsText(entry);
}

// The copy's column that the list shows by the result's colour.
constexpr const char* ConvergedHeading = "Converged";

std::string CopiedHeadings() {
  std::string headings;
  for (const Column& column : Columns) headings += std::string(column.heading) + "\t";
  return headings + ConvergedHeading + "\n";
}

std::string CopiedLine(const HistoryEntry& entry) {
  return Cell(entry.lower) + "\t" + Cell(entry.upper) + "\t" + Cell(entry.integrand) + "\t" +
         entry.result + "\t" + entry.estimate + "\t" + EvaluationsText(entry) + "\t" +
         (entry.converged ? "yes" : "no") + "\n";
}

// A row's fields whole, one a line: "Lower limit: 0", "Upper limit: 1", "Integrand: x^2".
std::string FieldsTooltip(const HistoryEntry& entry) {
  const char* const texts[CommandFieldCount] = {entry.lower, entry.upper, entry.integrand};
  std::string tooltip;
  for (int field = 0; field < CommandFieldCount; ++field)
    tooltip += std::string(field ? "\n" : "") + FieldNames[field] + ": " + Cell(texts[field]);
  return tooltip;
}

void ChooseInList(Fl_Widget* list, void*) {
  // event_clicks() is 0 for a single click, so only the release of a double click acts like Enter.
  if (Fl::event() == FL_RELEASE && Fl::event_clicks() > 0) static_cast<THistoryList*>(list)->OnEnter();
}

}  // namespace

int HistoryCount() { return HeldEntries; }

// Age 0 is the newest entry, and age must be below HistoryCount(). Adding HistoryLength keeps the
// dividend from going negative: in a ring of 10 with the newest at 1, age 3 gives (1 - 3 + 10) %
// 10 = 8.
const HistoryEntry& HistoryAt(int age) { return Entries[(NewestEntry - age + HistoryLength) % HistoryLength]; }

void RecordEvaluation(const char* lower, const char* upper, const char* integrand, const char* result,
                      const char* estimate, const char* result_tooltip, long evaluations, bool converged) {
  // Once the ring is full, this step lands on the oldest entry, which is overwritten; a reference
  // from HistoryAt to that slot then shows the new evaluation.
  NewestEntry = (NewestEntry + 1) % HistoryLength;
  HeldEntries = std::min(HeldEntries + 1, HistoryLength);
  HistoryEntry& entry = Entries[NewestEntry];
  CopyText(entry.lower, sizeof entry.lower, lower);
  CopyText(entry.upper, sizeof entry.upper, upper);
  CopyText(entry.integrand, sizeof entry.integrand, integrand);
  CopyText(entry.result, sizeof entry.result, result);
  CopyText(entry.estimate, sizeof entry.estimate, estimate);
  CopyText(entry.result_tooltip, sizeof entry.result_tooltip, result_tooltip);
  entry.evaluations = evaluations;
  entry.converged = converged;
  if (HistoryWindow) HistoryWindow->Refresh();
}

void ClearHistory() {
  // The slots and NewestEntry stay as they are: with a count of 0 none is listed, and the next
  // evaluation carries on from there.
  HeldEntries = 0;
  if (HistoryWindow) HistoryWindow->Refresh();
}

THistoryList::THistoryList(int left, int top, int width, int height)
    : Fl_Multi_Browser(left, top, width, height) {}

int THistoryList::handle(int event) {
  if (event == FL_KEYBOARD) {
    const int key = Fl::event_key();
    if ((key == FL_Enter || key == FL_KP_Enter) && OnEnter) {
      OnEnter();
      return 1;
    }
    // Ctrl+C alone: Ctrl+Shift+C is the main window's Copy Result, which the form passes on.
    if (key == 'c' && (Fl::event_state() & (FL_CTRL | FL_SHIFT | FL_ALT)) == FL_CTRL && OnCopy) {
      OnCopy();
      return 1;
    }
    if (key == 'a' && (Fl::event_state() & FL_CTRL)) {
      for (int line = 1; line <= size(); ++line) select(line, 1);
      return 1;
    }
  }
  if (event == FL_ENTER || event == FL_MOVE) {
    ShowRowTooltip();
    Fl_Multi_Browser::handle(event);
    return 1;  // so that the moves over the rows come here
  }
  return Fl_Multi_Browser::handle(event);
}

int THistoryList::LineAt(int y) {
  void* item = find_item(y);
  return item ? lineno(item) : 0;
}

void THistoryList::ShowRowTooltip() {
  const int line = LineAt(Fl::event_y());
  if (line == 0 || !RowTooltip) return;
  int top = y() + Fl::box_dy(box()) - position();
  for (int above = 1; above < line; ++above) top += item_height(find_line(above));
  row_tooltip_ = RowTooltip(line);
  Fl_Tooltip::enter_area(this, x(), top, w(), item_height(find_line(line)), row_tooltip_.c_str());
}

THistoryWindow::THistoryWindow() : TForm(ClientWidth, ClientHeight, "Quorvane History") {
  int left = Margin;
  for (int k = 0; k < ColumnCount; ++k) {
    new TLabel(left, Margin, Columns[k].width, HeadingHeight - 3, Columns[k].heading);
    ColumnWidths[k] = Scaled(Columns[k].width);
    left += Columns[k].width;
  }
  List = new THistoryList(Scaled(Margin), Scaled(Margin + HeadingHeight), Scaled(ClientWidth - 2 * Margin),
                          Scaled(ClientHeight - 2 * Margin - HeadingHeight));
  List->textfont(FL_HELVETICA);
  List->textsize(ScaledFont(FormFontSize));
  List->column_widths(ColumnWidths);
  List->column_char('\t');
  List->callback(ChooseInList);
  List->OnEnter = [this] { RecallFocusedRow(); };
  List->OnCopy = [this] { CopySelectedRows(); };
  List->RowTooltip = [](int line) { return FieldsTooltip(HistoryAt(line - 1)); };
  end();
  EscapeCloses = true;
  Refresh();
}

void THistoryWindow::MoveBeside(Fl_Window& main, Fl_Window* other) {
  const ScreenArea place = PlaceBesideWindow(main, other, Scaled(LeastWidth), Scaled(LeastHeight));
  // The headings stay where they are, clipped where the window is narrower; the list takes the
  // room that is left.
  resizable(nullptr);
  size_range(place.w, place.h, place.w, place.h);
  resize(place.x, place.y, place.w, place.h);
  List->size(place.w - List->x() - Scaled(Margin), place.h - List->y() - Scaled(Margin));
}

void THistoryWindow::Refresh() {
  // Clearing drops the selection too, so it cannot carry over to lines that now show other
  // entries.
  List->clear();
  for (int age = 0; age < HeldEntries; ++age) List->add(ListLine(HistoryAt(age)).c_str());
}

std::string THistoryWindow::SelectedRowsText() const {
  std::string text;
  for (int line = 1; line <= List->size(); ++line)
    if (List->selected(line)) text += CopiedLine(HistoryAt(line - 1));
  return text.empty() ? text : CopiedHeadings() + text;
}

void THistoryWindow::CopySelectedRows() {
  const std::string text = SelectedRowsText();
  // With no row selected the clipboard keeps its contents. The last argument, 1, chooses the
  // clipboard, not the selection buffer.
  if (!text.empty()) Fl::copy(text.c_str(), static_cast<int>(text.size()), 1);
}

void THistoryWindow::RecallFocusedRow() {
  // The browser counts lines from 1 and gives 0 for none. Only this one line is recalled, even
  // when several are selected.
  const int line = List->value();
  if (line > 0 && line <= List->size() && OnRecall) OnRecall(HistoryAt(line - 1));
}
