#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <FL/Fl_Multiline_Input.H>

#include "app/about.h"
#include "app/main_window.h"
#include "platform/conversions.h"
#include "platform/errors.h"
#include "platform/trace.h"
#include "start_up.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/process_memory.h"

// Last: through Xlib they define Button1 as a macro, which the main window's header must not see.
#include <FL/Fl_Image_Surface.H>

namespace {

// Put into Edit2 before a command. No integral is shown as this word, so finding it afterwards
// proves that the command wrote nothing there.
constexpr const char* Unchanged = "unchanged";

struct EvaluateCase {
  std::string lower, upper, integrand;
  std::string result;  // Unchanged when the command must leave Edit2 alone
  std::string box;     // empty when no box may appear
  // Compared only when box is not empty; in the rows that give a result NoIcon merely fills the
  // place.
  TMessageIcon icon;
};

class MainWindow : public MainWindowFixture {
 protected:
  void TearDown() override { DecimalSeparator = UserDecimalSeparator(); }

  // Runs one command and compares everything it may touch. Because the boxes are cleared and Edit2
  // gets the marker first, rows can follow one another in a loop without seeing what the row
  // before them left.
  void Check(const EvaluateCase& c) {
    SCOPED_TRACE("lower '" + c.lower + "', upper '" + c.upper + "', integrand '" + c.integrand + "'");
    recorder.boxes.clear();
    Form1->Edit2->value(Unchanged);
    Evaluate(c.lower, c.upper, c.integrand);
    EXPECT_EQ(Form1->Edit2->value(), c.result);
    if (c.box.empty()) {
      // The message after << is evaluated only when the expectation fails, that is when there is a
      // box, so boxes[0] exists whenever it is read.
      EXPECT_TRUE(recorder.boxes.empty()) << recorder.boxes[0].text;
    } else {
      // An ASSERT, since the lines below index boxes[0]. It leaves Check alone, and the caller
      // goes on with its next row.
      ASSERT_EQ(recorder.boxes.size(), 1u);
      EXPECT_EQ(recorder.boxes[0].text, c.box);
      EXPECT_EQ(recorder.boxes[0].icon, c.icon);
      EXPECT_EQ(recorder.boxes[0].caption, Application.Title);
    }
    // Holds after a fault as well as after a result: the command must put back the control word
    // the program runs with and leave no operand on the floating point stack, or the next
    // computation would start from a disturbed state.
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
    EXPECT_EQ(FpuStackDepth(), 0);
  }
};

// Chooses a menu item by its path, which must spell the labels with their & signs, and runs its
// callback. If the path is not found, the ASSERT returns from Pick only, and the calling test
// continues.
void Pick(const char* path) {
  const Fl_Menu_Item* item = Form1->MainMenu1->find_item(path);
  ASSERT_NE(item, nullptr) << path;
  Form1->MainMenu1->picked(item);
}

// One character more makes 200, which is one too many for the formula buffer. With substr(1) there
// are 198 blanks, and one character more makes 199, the longest text that fits.
const std::string Blanks199(199, ' ');

TEST(StartUp, FormCreateFillsTheFieldsAndEvaluatesBeforeTheWindowIsShown) {
  EXPECT_TRUE(StartUp.boxes.empty());
  EXPECT_FALSE(StartUp.main_form_visible);
  EXPECT_EQ(StartUp.lower, "0");
  EXPECT_EQ(StartUp.upper, "1");
  EXPECT_EQ(StartUp.integrand, "x^2");
  EXPECT_EQ(StartUp.result, "0.33333333333333");
  EXPECT_EQ(StartUp.result_tooltip, ResultOfCommand("0", "1", "x^2").tooltip);

  EXPECT_EQ(StartUp.result_colour, FL_FOREGROUND_COLOR);
  EXPECT_FALSE(AboutBox->visible());
  EXPECT_EQ(Application.MainForm, Form1);
  EXPECT_EQ(Application.Title, "app_tests");
}

TEST_F(MainWindow, EvaluateShowsTheIntegralOrTheBoxTheInputCallsFor) {
  // The lower limit must be a plain number, so Pi and 1/2 are refused there, while the upper limit
  // is a formula. It may even name x, which counts as 1: 2*x gives 2. Results have 14 decimals but
  // no more than 15 significant digits, so 1000/3 ends in two filler zeros; -1e-16 rounds to zero
  // and loses its sign, and 1e20 switches to the exponent form.
  const EvaluateCase cases[] = {
      {"0", "1", "x^2", "0.33333333333333", "", NoIcon},
      {"Pi", "1", "x^2", Unchanged, "'Pi' is not a valid floating point value.", StopIcon},
      {"1/2", "1", "x^2", Unchanged, "'1/2' is not a valid floating point value.", StopIcon},
      {"", "1", "x^2", Unchanged, "'' is not a valid floating point value.", StopIcon},
      {" 2e-1 ", "1", "1", "0.80000000000000", "", NoIcon},
      {"0", "Pi", "1", "3.14159265358979", "", NoIcon},
      {"0", "2*x", "1", "2.00000000000000", "", NoIcon},
      {"0", "1+", "x", Unchanged, "Invalid upper integration limit.", NoIcon},
      {"0", "foo", "x", Unchanged, "Invalid upper integration limit.", NoIcon},
      {"0", "1", "q*x", Unchanged, "Syntax Error!", NoIcon},
      {"0", "1", "foo(x)", Unchanged, "Syntax Error!", NoIcon},
      {"0", "1", "1/(x-x)", Unchanged, "Floating point division by zero.", StopIcon},
      {"0", "1", "sqrt(x-2)", Unchanged, "Invalid floating point operation.", StopIcon},
      {"0", "1", "e^800", Unchanged, "Floating point overflow.", StopIcon},
      {"0", "1", "-1/3", "-0.33333333333333", "", NoIcon},
      {"0", "1", "1000/3", "333.33333333333300", "", NoIcon},
      {"0", "1", "1e-16", "0.00000000000000", "", NoIcon},
      {"0", "1", "-1e-16", "0.00000000000000", "", NoIcon},
      {"0", "1", "1e20", "1E20", "", NoIcon},
      {"1", "0", "x", "-0.50000000000000", "", NoIcon},
      // The formula buffer holds 199 characters: a longer text is refused with its field's message.
      {Blanks199 + "0", "1", "x", Unchanged, "Invalid lower integration limit.", NoIcon},
      {Blanks199.substr(1) + "0", "1", "x", "0.50000000000000", "", NoIcon},
      {"0", "1" + Blanks199, "x", Unchanged, "Invalid upper integration limit.", NoIcon},
      {"0", "1", "x" + Blanks199, Unchanged, "Syntax Error!", NoIcon},
      {"0", "1", "x" + Blanks199.substr(1), "0.50000000000000", "", NoIcon},
      // The same rule for a limit that spells an infinity.
      {"0", std::string(250, ' ') + "inf", "0", Unchanged, "Invalid upper integration limit.", NoIcon},
      {"-inf" + Blanks199, "0", "0", Unchanged, "Invalid lower integration limit.", NoIcon},
      {"0", Blanks199.substr(3) + "inf", "0", "0.00000000000000", "", NoIcon},
  };
  for (const EvaluateCase& c : cases) Check(c);
}

// As the program does: the test programs' window starts as the program starts.
TEST_F(MainWindow, EveryCompilationOfTheCommandWritesTheCompilersTwoTraceLines) {
  // Sends trace lines still waiting from earlier commands to the real output, so that they are not
  // counted below.
  FlushTrace();
  std::fflush(stdout);
  // Keeps the real standard output under a second descriptor, to be put back once the commands
  // have run.
  const int saved = dup(STDOUT_FILENO);
  std::FILE* captured = std::tmpfile();
  ASSERT_NE(captured, nullptr);
  // Redirects the descriptor itself, so the lines are caught whichever stream or buffer they pass
  // through on their way to it.
  dup2(fileno(captured), STDOUT_FILENO);
  constexpr int Commands = 5;
  for (int k = 0; k < Commands; ++k) Evaluate("0", "1", "x^2");
  // Must come before standard output is put back; lines still buffered would otherwise go to the
  // real output and be missing from the count.
  FlushTrace();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  // The redirected descriptor shares its file offset with this stream, so after the writing the
  // offset stands at the end and reading would find nothing.
  std::rewind(captured);
  int kidx_lines = 0, cidx_lines = 0, other_lines = 0;
  char line[256];
  while (std::fgets(line, sizeof line, captured)) {
    const std::string text = line;
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    if (text.rfind("kidx = ", 0) == 0) ++kidx_lines;
    else if (text.rfind("cidx = ", 0) == 0) ++cidx_lines;
    else ++other_lines;
  }
  std::fclose(captured);
  // Three compilations a command: the lower limit, the upper limit, the integrand.
  EXPECT_EQ(kidx_lines, 3 * Commands);
  // With 5 commands of 3 compilations each, 15 lines of either kind are expected.
  EXPECT_EQ(cidx_lines, 3 * Commands);
  EXPECT_EQ(other_lines, 0);
}

// The field shows the integral the command gave, its figures the quadrature's: the value, and a
// tooltip of its estimate line, the line of what limited it if anything did, and the reading; in
// red when it did not converge. Which of these integrals converge is no choice of the quadrature's:
// a divergent integral never does, nor one that is zero wherever it is sampled and reads x.
TEST_F(MainWindow, TheResultFieldTellsAConvergedIntegralFromOneThatDidNotConverge) {
  struct OutcomeCase {
    EvaluateCase command;  // its result is the command's own when no box ends it
    bool converged;
    bool limited;  // a line says what limited the accuracy
  };
  const OutcomeCase cases[] = {
      {{"0", "1", "x^2", "", "", NoIcon}, true, false},
      // Divergent at a limit other than a lower 0, where the doubles stop short of it.
      {{"0", "1", "1/(1-x)", "", "", NoIcon}, false, true},
      {{"0", "1", "0*x", "", "", NoIcon}, false, true},
      {{"0", "1", "x^2", "", "", NoIcon}, true, false},
      // sin leaves an operand of 2^63 and more as it is, so below 1.1E-19 the integrand is 1/x.
      {{"0", "1", "sin(1/x)", "", "", NoIcon}, false, true},
      // A NaN integrand gives a NaN integral, a NaN limit too: neither is a result.
      {{"0", "1", "(-2)^0.5", Unchanged, "Invalid floating point operation.", StopIcon}, false, false},
      {{"0", "1", "1/sqrt(x)", "", "", NoIcon}, true, false},
      {{"0", "tan(1e19)", "x", Unchanged, "Invalid floating point operation.", StopIcon}, false, false},
      {{"0", "1", "1/x", "", "", NoIcon}, false, true},
      {{"0", "1", "ln(x-2)", Unchanged, "Invalid floating point operation.", StopIcon}, false, false},
      // A jump: the interval is cut next to it until the parts agree.
      {{"-1", "1", "sgn(x-0.3)", "", "", NoIcon}, true, false},
      {{"0", "1", "q*x", Unchanged, "Syntax Error!", NoIcon}, false, false},
      {{"1", "1", "x", "", "", NoIcon}, true, false},
  };
  // Walked in order: each command sets the colour and the tooltip afresh after one that set the
  // other kind, and a command that ends in a box leaves both as the one before it set them.
  Evaluate("0", "1", "x^2");
  for (const OutcomeCase& c : cases) {
    const std::string tooltip_before = Form1->Edit2->tooltip();
    const Fl_Color colour_before = Form1->Edit2->textcolor();
    const bool result = c.command.box.empty();
    EvaluateCase command = c.command;
    const ShownResult expected = result ? ResultOfCommand(command.lower, command.upper, command.integrand)
                                        : ShownResult{Unchanged, tooltip_before};
    command.result = expected.text;
    Check(command);
    SCOPED_TRACE("integrand '" + c.command.integrand + "'");
    if (result) {
      const std::string tooltip = Form1->Edit2->tooltip();
      EXPECT_EQ(tooltip, expected.tooltip);
      EXPECT_EQ(tooltip.rfind(c.converged ? "Error estimate " : "Did not converge: error estimate ", 0), 0u);
      const std::string lines = WithoutFullValue(tooltip);
      EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.limited ? 2 : 1);
      EXPECT_EQ(Form1->Edit2->textcolor(), c.converged ? FL_FOREGROUND_COLOR : FL_RED);
    } else {
      EXPECT_EQ(Form1->Edit2->tooltip(), tooltip_before);
      EXPECT_EQ(Form1->Edit2->textcolor(), colour_before);
    }
  }
}

TEST_F(MainWindow, AValueThatIsNotAFiniteNumberIsNoResult) {
  const double special[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
  Evaluate("0", "1", "x^2");
  const std::string tooltip = Form1->Edit2->tooltip();
  for (double value : special) {
    SCOPED_TRACE(value);
    try {
      IntegralOutcome outcome{};
      outcome.value = value;
      outcome.error_estimate = 1e-15;
      outcome.evaluations = 53;
      ShowOutcome(Form1->Edit2, outcome, "x^2");
      ADD_FAILURE() << "no error";
    } catch (const EMathError& error) {
      EXPECT_EQ(error.fault(), FpuInvalidOperation);
    }
    EXPECT_EQ(Form1->Edit2->value(), std::string("0.33333333333333"));
    EXPECT_EQ(Form1->Edit2->tooltip(), tooltip);

  }
}

// What the field makes of an outcome, on outcomes chosen here.
TEST_F(MainWindow, TheResultFieldShowsTheValueTheLinesAndTheReadingInRedWhenItDidNotConverge) {
  IntegralOutcome outcome{};
  outcome.value = 2;
  outcome.error_estimate = 4e-14;
  outcome.evaluations = 183;
  ShowOutcome(Form1->Edit2, outcome, "1/sqrt(x)");
  EXPECT_STREQ(Form1->Edit2->value(), "2.00000000000000");
  EXPECT_STREQ(Form1->Edit2->tooltip(), "Error estimate 4.0E-14 after 183 evaluations\nRead as: 1/sqrt(x)");
  EXPECT_EQ(Form1->Edit2->textcolor(), FL_FOREGROUND_COLOR);

  outcome.value = 1.99999998437172;
  outcome.error_estimate = -4.2e-8;
  outcome.evaluations = 385;
  outcome.limitation = SingularAtLimit;
  outcome.limit_place = UpperEnd;
  outcome.limit_point = 1;
  outcome.limit_distance = 1.1102230246251565e-16;
  ShowOutcome(Form1->Edit2, outcome, "1/sqrt(1-x)");
  EXPECT_STREQ(Form1->Edit2->value(), "1.99999998437172");
  EXPECT_STREQ(Form1->Edit2->tooltip(),
               "Did not converge: error estimate 4.2E-8 after 385 evaluations\n"
               "Singular at the upper limit: x cannot come closer to 1 than 1.1E-16\nRead as: 1/sqrt(1-x)");
  EXPECT_EQ(Form1->Edit2->textcolor(), FL_RED);
}

TEST_F(MainWindow, WithACommaBothLimitsTakeItAndResultsShowIt) {
  DecimalSeparator = ",";
  const EvaluateCase cases[] = {
      {"0.5",  "1",        "1",          Unchanged, "'0.5' is not a valid floating point value.", StopIcon},
      {"5e-1", "1",        "1",          "0,50000000000000", "", NoIcon},
      {"0",    "0.5",      "1",          "0,50000000000000", "", NoIcon},  // formulas keep the point
      {"0,5",  "1",        "1",          "0,50000000000000", "", NoIcon},
      {"0",    "0,25",     "1",          "0,25000000000000", "", NoIcon},
      {"-1,5", " 2,5e0 ",  "1",          "4,00000000000000", "", NoIcon},
      {"0",    "pow(2,1)", "1",          "2,00000000000000", "", NoIcon},  // a formula's comma separates
      {"0",    "1,5*2",    "1",          Unchanged, "Invalid upper integration limit.", NoIcon},
      {"0",    "1",        "x^2",        "0,33333333333333", "", NoIcon},
      {"0",    "1",        "x*0,5",      Unchanged, "Syntax Error!", NoIcon},  // the integrand is a formula
  };
  for (const EvaluateCase& c : cases) Check(c);
  EXPECT_EQ(Form1->Edit2->tooltip(), ResultOfCommand("0", "1", "x^2").tooltip);  // with the comma

}

TEST_F(MainWindow, AfterAFaultOrAMessageTheNextEvaluateWorksAndNoCodePageIsLeft) {
  const char* const integrands[] = {"1/(x-x)", "sqrt(x-2)", "e^800", "q*x", "x^2"};
  Evaluate("0", "1", "x^2");  // pages of the first command may stay with the allocator
  // Measured after a first command, so that memory the allocator keeps for reuse already counts in
  // the starting figure.
  long before = CountMappings(ReadMappings()).code_executable_bytes;
  // Each round runs 11 commands: five integrands, each followed by x^2, and one refused lower
  // limit. Over 55 commands even a small leak for each failure would add up to a visible
  // difference.
  for (int round = 0; round < 5; ++round) {
    for (const char* integrand : integrands) {
      SCOPED_TRACE(integrand);
      Evaluate("0", "1", integrand);
      Evaluate("0", "1", "x^2");
      EXPECT_EQ(Form1->Edit2->value(), std::string("0.33333333333333"));
      EXPECT_EQ(FpuControlWord(), ProgramControlWord);
      EXPECT_EQ(FpuStackDepth(), 0);
    }
    Evaluate("Pi", "1", "x^2");
  }
  const MappingCounts after = CountMappings(ReadMappings());
  // Compared for equality: code compiled for a command has to be released also when a fault or a
  // message cuts that command short.
  EXPECT_EQ(after.code_executable_bytes, before);
  EXPECT_EQ(after.code_writable_views, 0);
}

TEST_F(MainWindow, EnterInAnyInputFieldEvaluatesOtherKeysGoToTheField) {
  // The marker is put back for every field, so a result left by the field before cannot pass for
  // this one's.
  for (TEdit* field : {Form1->Edit3, Form1->Edit4, Form1->Edit1}) {
    Form1->Edit2->value(Unchanged);
    Evaluate("0", "1", "x^2", field);
    EXPECT_EQ(Form1->Edit2->value(), std::string("0.33333333333333"));
    EXPECT_EQ(Fl::focus(), field);
  }
  Form1->Edit2->value(Unchanged);
  Form1->Edit1->value("x^");
  // Puts the cursor behind x^, so the typed 3 completes the formula to x^3. Edit2 must keep the
  // marker, as an ordinary key only edits.
  Form1->Edit1->position(2);
  PressKey(Form1, Form1->Edit1, '3', "3");
  EXPECT_EQ(Form1->Edit1->value(), std::string("x^3"));
  EXPECT_EQ(Form1->Edit2->value(), std::string(Unchanged));
  // The keypad's Enter is a key of its own in FLTK and must evaluate as well; the integral of x^3
  // from 0 to 1 is 0.25.
  PressKey(Form1, Form1->Edit1, FL_KP_Enter, "\r");
  EXPECT_EQ(Form1->Edit2->value(), std::string("0.25000000000000"));
}

TEST_F(MainWindow, TheResultFieldIsNoTabStopAndEnterThereDoesNothing) {
  Fl::focus(Form1->Edit3);
  // With no field given, the key goes to whatever has the focus. Three Tabs lead from Edit3 to
  // Edit4 to Edit1 and back to Edit3, passing over Edit2.
  PressKey(Form1, nullptr, FL_Tab, "\t");
  EXPECT_EQ(Fl::focus(), Form1->Edit4);
  PressKey(Form1, nullptr, FL_Tab, "\t");
  EXPECT_EQ(Fl::focus(), Form1->Edit1);
  PressKey(Form1, nullptr, FL_Tab, "\t");
  EXPECT_EQ(Fl::focus(), Form1->Edit3);

  Form1->Edit2->value(Unchanged);
  // Edit2 can still get the focus by a click; being no tab stop concerns the keyboard only.
  ClickOn(Form1, Form1->Edit2);
  EXPECT_EQ(Fl::focus(), Form1->Edit2);
  PressKey(Form1, nullptr, FL_Enter, "\r");
  EXPECT_EQ(Fl::focus(), Form1->Edit2);
  EXPECT_EQ(Form1->Edit2->value(), std::string(Unchanged));
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(MainWindow, F1WithAnyModifierOpensTheHelpFileAtItsContents) {
  for (int modifiers : {0, FL_SHIFT, FL_CTRL}) {
    SCOPED_TRACE(modifiers);
    PressKey(Form1, Form1->Edit1, FL_F + 1, "", modifiers);
    Fl_Window* viewer = ShownWindowTitled("Quorvane Help");
    ASSERT_NE(viewer, nullptr);
    // Hidden before the next modifier is tried; a viewer left open would let that round pass
    // without its key press opening anything.
    viewer->hide();
  }
  PressKey(Form1, Form1->Edit1, FL_F + 2, "");  // the Plot window's key
  EXPECT_EQ(ShownWindowTitled("Quorvane Help"), nullptr);
  EXPECT_TRUE(recorder.boxes.empty());
  ASSERT_NE(ShownWindowTitled("Quorvane Plot"), nullptr);
  ShownWindowTitled("Quorvane Plot")->hide();
}

// The box is centred on the main window, wherever that is; Enter or Escape closes it.
TEST_F(MainWindow, HelpAboutShowsTheSameBoxModallyCentredOnTheWindowWithTheFocusOnOk) {
  const int main_x = Form1->x(), main_y = Form1->y();
  Form1->position(20, 40);
  Fl::wait(0.05);
  for (const int closing_key : {FL_Enter, FL_Escape}) {
    SCOPED_TRACE(closing_key);
    Fl::focus(Form1->Edit1);  // as the main window gets it back
    bool checked = false;
    WhenModal([&](Fl_Window* modal) {
      checked = true;
      EXPECT_EQ(modal, AboutBox);
      EXPECT_STREQ(AboutBox->Version->label(), "V 0.1a");
      EXPECT_EQ(modal->x(), std::max(0, 20 + (Form1->w() - modal->w()) / 2));
      EXPECT_EQ(modal->y(), std::max(0, 40 + (Form1->h() - modal->h()) / 2));
      EXPECT_EQ(Fl::focus(), AboutBox->OKButton);
      PressKey(modal, nullptr, FL_F + 1, "");  // not the main window's key
      EXPECT_EQ(ShownWindowTitled("Quorvane Help"), nullptr);
      PressKey(modal, nullptr, closing_key, closing_key == FL_Escape ? "\033" : "\r");
    });
    Pick("&Help/&About");
    EXPECT_TRUE(checked);
    EXPECT_FALSE(AboutBox->shown());
  }
  Fl::focus(Form1->Edit1);
  Form1->position(main_x, main_y);
}

TEST_F(MainWindow, FileExitOrTheCloseButtonEndsTheEventLoopEscapeDoesNot) {
  // FLTK by default closes a window on Escape, so the main window has to keep the key from doing
  // that.
  PressKey(Form1, Form1->Edit1, FL_Escape, "\033");
  EXPECT_TRUE(Form1->shown());
  // Queued before Run, which blocks until the window is closed. The lambda captures nothing, so it
  // converts to the plain function pointer that add_timeout takes.
  Fl::add_timeout(0.05, [](void*) { Pick("&File/E&xit"); });
  Application.Run();
  EXPECT_FALSE(Form1->shown());

  // FL_CLOSE is the event FLTK sends to a window when its close button is pressed.
  Fl::add_timeout(0.05, [](void*) { Fl::handle(FL_CLOSE, Form1); });
  Application.Run();
  EXPECT_FALSE(Form1->shown());
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(MainWindow, MenusShowTheirShortcutsAndTheShortcutsChooseThemAlsoFromAField) {
  struct MenuShortcut {
    const char* path;
    int shortcut;
  };
  const MenuShortcut items[] = {
      {"&File/E&xit",        FL_CTRL + 'q'},
      {"&Edit/&Copy Result", FL_CTRL + FL_SHIFT + 'c'},
      {"&View/&Plot",        FL_F + 2},
      {"&View/&History",     FL_CTRL + 'h'},
      {"&Help/&Contents",    FL_F + 1},
      {"&Help/&About",       0},
  };
  for (const MenuShortcut& item : items) {
    const Fl_Menu_Item* found = Form1->MainMenu1->find_item(item.path);
    ASSERT_NE(found, nullptr) << item.path;
    EXPECT_EQ(found->shortcut(), item.shortcut) << item.path;
  }

  // Ctrl+Shift+C in a field copies the result, not the field's text; Ctrl+C still copies the field's.
  Evaluate("0", "2", "x");
  // Selects the x, so Ctrl+C has something to copy and a Ctrl+Shift+C that wrongly took the
  // field's selection would show up as "x" in the receiver.
  Form1->Edit1->position(0, 1);
  PressKey(Form1, Form1->Edit1, 'c', "\003", FL_CTRL | FL_SHIFT);
  Fl_Multiline_Input receiver(0, 0, 10, 10);
  // The 1 asks for the clipboard; 0 would ask for the current mouse selection.
  Fl::paste(receiver, 1);
  EXPECT_STREQ(receiver.value(), "2.00000000000000");
  EXPECT_STREQ(Form1->Edit1->value(), "x");
  PressKey(Form1, Form1->Edit1, 'c', "\003", FL_CTRL);
  // Pasting inserts into the text already there, so the first result would otherwise stay beside
  // the x.
  receiver.value("");
  Fl::paste(receiver, 1);
  EXPECT_STREQ(receiver.value(), "x");

  // Help > Contents opens the help as F1 does.
  Pick("&Help/&Contents");
  Fl_Window* viewer = ShownWindowTitled("Quorvane Help");
  ASSERT_NE(viewer, nullptr);
  viewer->hide();

  // Ctrl+Q in a field ends the event loop.
  Fl::add_timeout(0.05, [](void*) { PressKey(Form1, Form1->Edit3, 'q', "\021", FL_CTRL); });
  Application.Run();
  EXPECT_FALSE(Form1->shown());
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(MainWindow, EscapeClosesThePlotWindowButNotTheMainWindow) {
  PressKey(Form1, Form1->Edit1, FL_F + 2, "");
  Fl_Window* plot = ShownWindowTitled("Quorvane Plot");
  ASSERT_NE(plot, nullptr);
  PressKey(plot, nullptr, FL_Escape, "\033");
  EXPECT_EQ(ShownWindowTitled("Quorvane Plot"), nullptr);
  PressKey(Form1, Form1->Edit1, FL_Escape, "\033");
  EXPECT_TRUE(Form1->shown());
}

TEST_F(MainWindow, TheResultsTooltipShowsHowTheIntegrandWasRead) {
  Evaluate("-10", "10", "exp(-x^2)");
  // Cuts off the first line, with the estimate and the number of evaluations, and compares the
  // rest. The sign binds tighter than the power, so -x^2 means (-x)^2 and the integrand grows to
  // e^100 at both ends.
  EXPECT_EQ(std::string(Form1->Edit2->tooltip()).substr(std::string(Form1->Edit2->tooltip()).find('\n')),
            "\nRead as: exp((-x)^2)");
  Evaluate("-10", "10", "exp(-(x^2))");
  // With the brackets it is the bell curve, whose integral is about the square root of pi.
  EXPECT_EQ(Form1->Edit2->value(), std::string("1.77245385090551"));
  EXPECT_NE(std::string(Form1->Edit2->tooltip()).find("\nRead as: exp(-(x^2))"), std::string::npos);
}

struct StatusCase {
  std::string lower, upper, integrand;
  std::string box;     // empty for a result
  std::string status;  // the status line, or for a result the start of it
};

TEST_F(MainWindow, TheStatusLineSaysHowTheIntegrandWasReadOrWhyAFieldWasRefused) {
  const StatusCase cases[] = {
      {"0",   "1",    "x",         "",                 "Read as: x"},
      {"-1",  "1",    "exp(-x^2)", "",                 "Read as: exp((-x)^2)    -x^2 is (-x)^2 here; write -(x^2)"},
      {"-1",  "1",    "exp(-(x^2))", "",               "Read as: exp(-(x^2))"},
      {"0",   "1",    "foo(x)",    "Syntax Error!",    "Integrand: Unknown function 'foo' at 1"},
      {"0",   "1",    "sin (x)",   "Syntax Error!",    "Integrand: Function 'sin' at 1 needs its '(' right after the name"},
      {"0",   "1",    "0,5",       "Syntax Error!",    "Integrand: Comma at 2 outside a call (formulas write decimals with '.')"},
      {"0",   "1+",   "x",         "Invalid upper integration limit.", "Upper limit: Missing operand after '+' at 2"},
      {"inf", "1",    "x",         "Invalid lower integration limit.", "Lower limit: Only the upper limit may be +infinity"},
      {"0",   "1",    std::string(200, 'x'), "Syntax Error!", "Integrand: Text longer than 199 characters"},
      {"0",   "1",    "1/(x-x)",   "Floating point division by zero.", "Floating point division by zero."},
      {"Pi",  "1",    "x",         "'Pi' is not a valid floating point value.", "'Pi' is not a valid floating point value."},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.integrand.substr(0, 20));
    recorder.boxes.clear();
    Evaluate(c.lower, c.upper, c.integrand);
    const std::string status = Form1->StatusBar1->label();
    if (c.box.empty()) {
      EXPECT_TRUE(recorder.boxes.empty());
      EXPECT_EQ(status.substr(0, c.status.size()), c.status);
      // What follows the reading and the note is at most the value in full.
      EXPECT_TRUE(status.size() == c.status.size() || status.substr(c.status.size(), 6) == "    = ") << status;
    } else {
      ASSERT_EQ(recorder.boxes.size(), 1u);
      EXPECT_EQ(recorder.boxes[0].text, c.box);  // the box keeps its text
      EXPECT_EQ(status, c.status);
    }
    EXPECT_STREQ(Form1->StatusBar1->tooltip(), status.c_str());
  }
}

// A value that shows as 0.00000000000000 is given in full in the status line and the tooltip.
TEST_F(MainWindow, AResultThatShowsFewerThan15DigitsIsGivenInFull) {
  Evaluate("0", "1", "1e-20*x");
  EXPECT_STREQ(Form1->Edit2->value(), "0.00000000000000");
  const std::string status = Form1->StatusBar1->label();
  const std::string prefix = "Read as: 1e-20*x    = ";
  ASSERT_EQ(status.substr(0, prefix.size()), prefix);
  EXPECT_NEAR(std::atof(status.substr(prefix.size()).c_str()), 5e-21, 5e-21 * 1e-13) << status;
  const std::string tooltip = Form1->Edit2->tooltip();
  EXPECT_EQ(tooltip.substr(tooltip.rfind('\n') + 1), status.substr(prefix.size() - 2));

  Evaluate("0", "2", "x");
  EXPECT_STREQ(Form1->StatusBar1->label(), "Read as: x");  // 2.00000000000000 shows 15 digits
}

struct FaultCase {
  std::string lower, upper, integrand;
  std::string box;
  // It is -1 when the number check refuses the lower limit, as there is then no place where the
  // compiler stopped.
  int field;     // 0 lower, 1 upper, 2 integrand
  int position;  // of the cursor in it: the token the compiler stopped at
};

TEST_F(MainWindow, AfterTheBoxTheFieldAtFaultHasTheFocusWithTheCursorWhereTheCompilerStopped) {
  // Positions count from 0: in 2*q+x the unknown q stands at 2, and in x+ foo(x) the name starts
  // at 3, after the blank. Of 200 characters the buffer holds those at 0 to 198, so the cursor
  // goes to 199, the first that does not fit.
  const FaultCase cases[] = {
      {"0",        "1",    "2*q+x",          "Syntax Error!",                    2, 2},
      {"0",        "1",    "sin(x",          "Syntax Error!",                    2, 4},  // its last token
      {"0",        "1",    "x+ foo(x)",      "Syntax Error!",                    2, 3},
      {"0",        "1",    "2 3",            "Syntax Error!",                    2, 2},
      {"0",        "Pi*",  "x",              "Invalid upper integration limit.", 1, 2},
      {"0",        "-inf", "x",              "Invalid upper integration limit.", 1, 0},
      {"1e0+",     "1",    "x",              "'1e0+' is not a valid floating point value.", -1, 0},
      {"0",        "1",    std::string(200, 'x'), "Syntax Error!",              2, 199},
  };
  // In the order that FaultCase::field counts them: lower, upper, integrand.
  TEdit* const fields[] = {Form1->Edit3, Form1->Edit4, Form1->Edit1};
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.integrand.substr(0, 20));
    recorder.boxes.clear();
    Fl::focus(Form1->Edit3);
    Form1->Edit1->position(0);
    Evaluate(c.lower, c.upper, c.integrand);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, c.box);
    if (c.field < 0) continue;  // the number check's error box: no compiler position
    // Enter was pressed in Edit1, so for a fault in the upper limit the command itself must have
    // moved the focus to Edit4.
    EXPECT_EQ(Fl::focus(), fields[c.field]);
    EXPECT_EQ(fields[c.field]->position(), c.position);
  }
}

// The dark pixels of a field's text: those inside its box, in the picture of its window drawn off
// the screen as the window draws itself.
long TextPixels(Fl_Widget* field) {
  Fl_Window* window = field->window();
  Fl_Image_Surface surface(window->w(), window->h());
  surface.set_current();
  surface.draw(window);
  std::unique_ptr<Fl_RGB_Image> picture(surface.image());
  Fl_Display_Device::display_device()->set_current();
  const uchar* pixels = reinterpret_cast<const uchar*>(picture->data()[0]);
  const int inset_x = Fl::box_dx(field->box()), inset_y = Fl::box_dy(field->box());
  long dark = 0;
  for (int y = field->y() + inset_y; y < field->y() + field->h() - inset_y; ++y)
    for (int x = field->x() + inset_x; x < field->x() + field->w() - inset_x; ++x) {
      const uchar* rgb = pixels + 3 * (static_cast<long>(y) * window->w() + x);
      dark += rgb[0] + rgb[1] + rgb[2] < 3 * 128;
    }
  return dark;
}

struct ShownNumber {
  double value;
  const char* text;
  bool designed_font;  // whether the text fits in the designed font
};

// Every character of a result shows, so that it never reads as another number: a text that the
// field cannot hold in its font is drawn smaller (the field is as designed); zeros at the end of
// the decimals may fall outside, since they change nothing. The value is put straight into the
// field, as the command does with what the quadrature gives.
TEST_F(MainWindow, TheResultFieldShowsEveryCharacterThatTellsTheNumber) {
  const ShownNumber cases[] = {
      {1.0 / 3,                 "0.33333333333333",                true},
      {1000.0 / 3,              "333.33333333333300",              true},
      {-123456789012345.0,      "-123456789012345.00000000000000", true},
      {2.5e15,                  "2.5E15",                          true},
      {-1.23456789012346e100,   "-1.23456789012346E100",           false},
      {-1.7976931348623157e308, "-1.79769313486232E308",           false},
      {8.88888888888888e-300,   "0.00000000000000",                true},
  };
  Fl_Window holder(420, 30);
  TEdit* wide = new TEdit(0, 0, 400, 21);  // a field that holds any of them
  holder.end();
  holder.show();
  Fl::wait(0.05);
  for (const ShownNumber& c : cases) {
    SCOPED_TRACE(c.text);
    IntegralOutcome outcome{};
    outcome.value = c.value;
    ShowOutcome(Form1->Edit2, outcome, "x");
    ASSERT_STREQ(Form1->Edit2->value(), c.text);
    const long shown = TextPixels(Form1->Edit2);
    const int size = Form1->Edit2->textsize();
    EXPECT_EQ(size == ScaledFont(FormFontSize), c.designed_font) << size;
    EXPECT_GE(size, ScaledFont(8));
    wide->textsize(size);
    const std::string significant = c.designed_font ? std::string(c.text).substr(0, 17) : c.text;
    wide->value(significant.c_str());
    EXPECT_GE(shown, TextPixels(wide)) << "drawn at " << size;
    if (!c.designed_font) {
      EXPECT_EQ(shown, TextPixels(wide));
    }
  }
  EXPECT_EQ(Form1->Edit2->w(), Scaled(121));
}

}  // namespace
