#include <gtest/gtest.h>

#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Tooltip.H>

#include <string>

#include "app/history_window.h"
#include "app/main_window.h"
#include "app/outcome_texts.h"
#include "tests/support/main_window_fixture.h"

namespace {

class HistoryWindowTest : public MainWindowFixture {
 protected:
  void TearDown() override {
    if (HistoryWindow) HistoryWindow->hide();
  }

  // "\b" is character 8, the text that Ctrl+H produces. The loop gives the window up to 20 * 0.05
  // s, one second, to appear.
  void OpenHistory() {
    PressKey(Form1, Form1->Edit1, 'h', "\b", FL_CTRL);
    ASSERT_NE(HistoryWindow, nullptr);
    for (int k = 0; k < 20 && !HistoryWindow->visible(); ++k) Fl::wait(0.05);
    ASSERT_TRUE(HistoryWindow->visible());
  }

  // What the clipboard holds, pasted into a field of the History window.
  static std::string Clipboard() {
    Fl_Multiline_Input receiver(0, 0, 10, 10);
    // The 1 selects the clipboard; 0 would paste the current selection instead.
    Fl::paste(receiver, 1);
    return receiver.value();
  }
};

// The line of headings above the rows that Ctrl+C copies.
constexpr const char* CopyHeadings = "Lower Limit\tUpper Limit\tIntegrand\tResult\tEstimate\tEvaluations\tConverged\n";

// A row's estimate and evaluations cells for the integral the command gives the texts, joined by
// separator: the quadrature's figures.
std::string FiguresOf(const char* lower, const char* upper, const char* integrand, const char* separator) {
  const IntegralOutcome outcome = EvaluateCommand(lower, upper, integrand).integral;
  return EstimateText(outcome.error_estimate) + separator + std::to_string(outcome.evaluations);
}

TEST_F(HistoryWindowTest, ListsEveryIntegralNewestFirstWithTheUnconvergedResultInRed) {
  ClearHistory();
  Evaluate("0", "1", "x^2");
  Evaluate("0", "1", "q*x");  // a message, no integral
  Evaluate("1", "2", "1/(x-x)");  // an error box, no integral
  Evaluate("-1", "1", "sqrt(1-x^2)");
  Evaluate("0", "100", "sin(1/x)");
  OpenHistory();
  ASSERT_EQ(HistoryWindow->List->size(), 3);
  EXPECT_EQ(HistoryWindow->List->text(3),
            "@.0\t@.1\t@.x^2\t@.0.33333333333333\t@." + FiguresOf("0", "1", "x^2", "\t@."));
  EXPECT_EQ(std::string(HistoryWindow->List->text(2)).rfind("@.-1\t@.1\t@.sqrt(1-x^2)\t@.1.5707963267949", 0), 0u);
  const std::string unconverged = HistoryWindow->List->text(1);
  EXPECT_NE(unconverged.find("\t@C" + std::to_string(FL_RED) + "@." + Form1->Edit2->value() + "\t"),
            std::string::npos)
      << unconverged;

  // A new integral comes on top while the window is open.
  Evaluate("0", "2", "x");
  ASSERT_EQ(HistoryWindow->List->size(), 4);
  EXPECT_EQ(HistoryWindow->List->text(1), "@.0\t@.2\t@.x\t@.2.00000000000000\t@." + FiguresOf("0", "2", "x", "\t@."));
}

// Rows on entries chosen here: the cells as recorded, the result of one that did not converge in red.
TEST_F(HistoryWindowTest, ARowShowsItsEntrysCellsWithTheResultInRedWhenItDidNotConverge) {
  ClearHistory();
  RecordEvaluation("0", "1", "x^2", "0.33333333333333", "6.7E-15", "", 53, true);
  RecordEvaluation("0", "1", "1/x", "709.50232939949100", "INF", "", 6799, false);
  OpenHistory();
  ASSERT_EQ(HistoryWindow->List->size(), 2);
  EXPECT_STREQ(HistoryWindow->List->text(2), "@.0\t@.1\t@.x^2\t@.0.33333333333333\t@.6.7E-15\t@.53");
  EXPECT_EQ(HistoryWindow->List->text(1),
            "@.0\t@.1\t@.1/x\t@C" + std::to_string(FL_RED) + "@.709.50232939949100\t@.INF\t@.6799");
}

TEST_F(HistoryWindowTest, EnterOrADoubleClickPutsTheRowBackInTheFields) {
  ClearHistory();
  Evaluate("0", "1", "x^2");
  Evaluate("0", "Pi", "sin(x)");
  OpenHistory();
  HistoryWindow->List->select(2);
  PressKey(HistoryWindow, HistoryWindow->List, FL_Enter, "\r");
  EXPECT_STREQ(Form1->Edit3->value(), "0");
  EXPECT_STREQ(Form1->Edit4->value(), "1");
  EXPECT_STREQ(Form1->Edit1->value(), "x^2");
  EXPECT_STREQ(Form1->Edit2->value(), "0.33333333333333");
  EXPECT_EQ(Form1->Edit2->tooltip(), ResultOfCommand("0", "1", "x^2").tooltip);
  EXPECT_EQ(HistoryWindow->List->size(), 2);  // putting back is no evaluation
  EXPECT_STREQ(Form1->StatusBar1->label(), "");  // it told of the last Evaluate, not of this row
  EXPECT_EQ(Form1->StatusBar1->tooltip(), nullptr);

  HistoryWindow->List->deselect();
  HistoryWindow->List->select(1);
  HistoryWindow->List->value(1);
  Fl::e_clicks = 1;
  Fl::e_number = FL_RELEASE;
  HistoryWindow->List->do_callback();
  Fl::e_clicks = 0;
  EXPECT_STREQ(Form1->Edit4->value(), "Pi");
  EXPECT_STREQ(Form1->Edit1->value(), "sin(x)");
  EXPECT_STREQ(Form1->Edit2->value(), "2.00000000000000");
  EXPECT_TRUE(recorder.boxes.empty());
}

// A long tooltip (a limitation line and a long reading) comes back whole. An integrand that reads
// x and is zero everywhere is red whatever the quadrature does: its zeros prove nothing.
TEST_F(HistoryWindowTest, APutBackResultKeepsItsWholeTooltip) {
  ClearHistory();
  const std::string integrand = "0*(x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x)";
  Evaluate("0", "3", integrand.c_str());
  const std::string shown = Form1->Edit2->tooltip();
  ASSERT_GT(shown.size(), 200u);
  Evaluate("0", "1", "x");
  OpenHistory();
  HistoryWindow->List->select(2);
  PressKey(HistoryWindow, HistoryWindow->List, FL_Enter, "\r");
  EXPECT_EQ(std::string(Form1->Edit2->tooltip()), shown);
}

TEST_F(HistoryWindowTest, CtrlCCopiesTheSelectedRowsAsTabSeparatedText) {
  ClearHistory();
  Evaluate("0", "1", "x^2");
  Evaluate("0", "1", "x");
  Evaluate("0", "2", "x\t+1");  // a tab typed into the field stays inside its cell
  OpenHistory();
  HistoryWindow->List->select(1);
  HistoryWindow->List->select(3);
  PressKey(HistoryWindow, HistoryWindow->List, 'c', "\003", FL_CTRL);
  EXPECT_EQ(Clipboard(), std::string(CopyHeadings) + "0\t2\tx +1\t4.00000000000000\t" +
                             FiguresOf("0", "2", "x\t+1", "\t") + "\tyes\n" + "0\t1\tx^2\t0.33333333333333\t" +
                             FiguresOf("0", "1", "x^2", "\t") + "\tyes\n");
}

// Ctrl+Shift+C is the main window's Copy Result in every window, the History's list included.
TEST_F(HistoryWindowTest, CtrlShiftCCopiesTheResultNotTheSelectedRows) {
  ClearHistory();
  Evaluate("0", "1", "x^2");
  Evaluate("0", "2", "x");
  OpenHistory();
  HistoryWindow->List->select(2);
  PressKey(HistoryWindow, HistoryWindow->List, 'c', "\003", FL_CTRL | FL_SHIFT);
  EXPECT_EQ(Clipboard(), Form1->Edit2->value());
  PressKey(HistoryWindow, HistoryWindow->List, 'c', "\003", FL_CTRL);
  EXPECT_EQ(Clipboard(), std::string(CopyHeadings) + "0\t1\tx^2\t" + HistoryAt(1).result + "\t" +
                             HistoryAt(1).estimate + "\t" + std::to_string(HistoryAt(1).evaluations) + "\tyes\n");
}

TEST_F(HistoryWindowTest, CtrlASelectsEveryRowAndTheCopySaysWhichConverged) {
  ClearHistory();
  RecordEvaluation("0", "1", "1/x", "709.50232939949100", "INF", "", 6799, false);
  RecordEvaluation("0", "1", "x", "0.50000000000000", "5.6E-15", "", 45, true);
  OpenHistory();
  HistoryWindow->List->deselect();
  PressKey(HistoryWindow, HistoryWindow->List, 'a', "\001", FL_CTRL);
  for (int line = 1; line <= HistoryWindow->List->size(); ++line) EXPECT_TRUE(HistoryWindow->List->selected(line));
  PressKey(HistoryWindow, HistoryWindow->List, 'c', "\003", FL_CTRL);
  EXPECT_EQ(Clipboard(), std::string(CopyHeadings) +
                             "0\t1\tx\t0.50000000000000\t5.6E-15\t45\tyes\n"
                             "0\t1\t1/x\t709.50232939949100\tINF\t6799\tno\n");
  HistoryWindow->List->deselect();
  EXPECT_EQ(HistoryWindow->SelectedRowsText(), "");  // no headings without a row
}

// The integrand column holds about 40 characters: the mouse over a row shows its fields whole.
TEST_F(HistoryWindowTest, TheMouseOverARowShowsItsFieldsWhole) {
  ClearHistory();
  // x times 98, the constants folded, so that the code fits its buffer.
  std::string integrand = "x*(1";
  while (integrand.size() + 3 <= LongestFieldText) integrand += "+1";
  integrand += ")";
  ASSERT_EQ(integrand.size(), LongestFieldText);
  Evaluate("0", "1", integrand.c_str());
  Evaluate("0", "2", "x");
  OpenHistory();
  THistoryList* list = HistoryWindow->List;
  for (int k = 0; k < 5; ++k) Fl::wait(0.02);  // drawn, so that it knows where its rows are
  Fl::e_x = list->x() + list->w() / 2;
  for (Fl::e_y = list->y(); Fl::e_y < list->y() + list->h() && list->LineAt(Fl::e_y) != 2; ++Fl::e_y) {
  }
  ASSERT_EQ(list->LineAt(Fl::e_y), 2);
  static_cast<Fl_Widget*>(list)->handle(FL_MOVE);
  EXPECT_EQ(Fl_Tooltip::current(), list);
  EXPECT_EQ(list->RowTooltip(2), "Lower limit: 0\nUpper limit: 1\nIntegrand: " + integrand);
  EXPECT_EQ(list->RowTooltip(1), "Lower limit: 0\nUpper limit: 2\nIntegrand: x");
}

TEST_F(HistoryWindowTest, ViewHistoryOpensItAndEscapeClosesItAsItDoesThePlotWindow) {
  const Fl_Menu_Item* item = Form1->MainMenu1->find_item("&View/&History");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), FL_CTRL + 'h');
  Form1->MainMenu1->picked(item);
  ASSERT_NE(HistoryWindow, nullptr);
  EXPECT_TRUE(HistoryWindow->shown());
  EXPECT_FALSE(HistoryWindow->modal());
  // Below the main window on the test's 1024 x 768 screen, where there is no room beside it.
  EXPECT_GE(HistoryWindow->y(), Form1->y() + Form1->h());
  // The main window's keys work here too.
  PressKey(HistoryWindow, HistoryWindow->List, FL_F + 2, "");
  ASSERT_NE(ShownWindowTitled("Quorvane Plot"), nullptr);
  ShownWindowTitled("Quorvane Plot")->hide();
  PressKey(HistoryWindow, HistoryWindow->List, FL_Escape, "\033");
  EXPECT_FALSE(HistoryWindow->shown());
  EXPECT_TRUE(Form1->shown());
}

TEST(History, KeepsTheNewestEntriesInAFixedTable) {
  ClearHistory();
  // Upper limits run from 0 to HistoryLength + 4; the oldest five, 0 to 4, drop out, which leaves
  // "5" as the last entry.
  for (int k = 0; k < HistoryLength + 5; ++k)
    RecordEvaluation("0", std::to_string(k).c_str(), "x", "0", "0", "", 7, true);
  EXPECT_EQ(HistoryCount(), HistoryLength);
  EXPECT_STREQ(HistoryAt(0).upper, std::to_string(HistoryLength + 4).c_str());
  EXPECT_STREQ(HistoryAt(HistoryLength - 1).upper, "5");
  ClearHistory();
  EXPECT_EQ(HistoryCount(), 0);
}

}  // namespace
