/*
 * Runs the forms layer on FLTK and checks what a user would meet: error and message boxes, key
 * handling, modal windows, the help file and the form scale. Tests that expect a box from
 * Application or ShowMessage read it from the fixture's recorder, while those that call
 * ModalMessageBox inspect the real window. ShowModal and ModalMessageBox block until the window
 * closes, so each such test first hands WhenModal a callback, which inspects the open window and
 * then closes it or arranges its end. The scale tests need no window and work from tables of
 * inputs and expected results.
 */
#include "platform/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <csignal>
#include <new>
#include <unistd.h>

#include "tests/support/gui_events.h"
#include "platform/errors.h"

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own recorder, while
// Application is initialised once for the whole suite.
class Forms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application.Initialize(); }
  BoxRecorder recorder;
};

// One message given to ShowException and the text its box must show.
struct FinalPoint {
  const char* message;
  const char* shown;
};

// The rule compares the last byte, taken as unsigned, with '.', which is 46. '2' (50) and '/' (47)
// lie above it and get a point; '-' (45), ',' (44), ')' (41) and '!' (33) do not. The last byte of
// the UTF-8 case is 0x9F, 159 unsigned but negative as a signed char, so a signed comparison would
// leave its point out. An empty message has no last byte and stays empty.
TEST_F(Forms, ErrorBoxAddsAPointAfterACharacterThatSortsAfterIt) {
  const FinalPoint cases[] = {
      {"Floating point overflow", "Floating point overflow."},
      {"'' is not a valid floating point value", "'' is not a valid floating point value."},
      {"ends in a point.", "ends in a point."},
      {"ends in a digit 2", "ends in a digit 2."},
      {"ends in a slash /", "ends in a slash /."},  // '/' follows '.'
      {"ends in a dash -", "ends in a dash -"},    // '-' and ',' come before it
      {"ends in a comma,", "ends in a comma,"},
      {"Stop!", "Stop!"},
      {"(quoted)", "(quoted)"},
      {"Gr\xc3\xbc\xc3\x9f", "Gr\xc3\xbc\xc3\x9f."},  // bytes above 127 sort after it
      {"", ""},
  };
  for (const FinalPoint& c : cases) {
    // The recorder lives through the whole loop, so without this the size check would fail from
    // the second case on.
    recorder.boxes.clear();
    Application.ShowException(Exception(c.message));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, c.shown);
    EXPECT_EQ(recorder.boxes[0].icon, StopIcon);
    EXPECT_EQ(recorder.boxes[0].caption, "forms_tests");
  }
}

TEST_F(Forms, ShowMessageUsesTheTitleAndNoIcon) {
  ShowMessage("Syntax Error!");
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].caption, "forms_tests");
  EXPECT_EQ(recorder.boxes[0].text, "Syntax Error!");
  EXPECT_EQ(recorder.boxes[0].icon, NoIcon);
}

TEST_F(Forms, AnErrorEscapingAHandlerGoesToTheErrorBoxAndTheLoopGoesOn) {
  // An FLTK group collects the widgets created after it until end() is called, and deletes them
  // with itself. That is why the menu and the button are allocated with new and never deleted
  // here.
  TForm form(200, 100, "Handlers");
  auto* menu = new TMainMenu(200, 20);
  menu->AddItem("&File/&Fail", [](Fl_Widget*) { throw std::bad_alloc(); });
  auto* button = new TButton(10, 40, 75, 25, "Fail");
  button->OnClick = [](Fl_Widget*) { throw Exception("Button failed"); };
  form.end();

  // The handlers are called directly, without showing the form. If an exception escaped from the
  // first call, the second would not run, so two recorded boxes prove that control came back after
  // each error.
  button->do_callback();
  menu->picked(menu->find_item("&File/&Fail"));
  ASSERT_EQ(recorder.boxes.size(), 2u);
  EXPECT_EQ(recorder.boxes[0].text, "Button failed.");
  // An exception from the standard library is shown by its what() text and gets the final point by
  // the same rule as the program's own.
  EXPECT_EQ(recorder.boxes[1].text, "std::bad_alloc.");
}

TEST_F(Forms, KeyPreviewSeesTheKeysTheFieldLeavesBeforeTheMenuAndAZeroedKeyIsConsumed) {
  TForm form(200, 100, "Keys");
  auto* menu = new TMainMenu(200, 20);
  int menu_picks = 0;
  menu->AddItem("&File/&Pick", [&](Fl_Widget*) { ++menu_picks; });
  // F5 is given to the menu item so that the test can tell whether a key went on past the form's
  // preview.
  menu->shortcut(menu->find_index("&File/&Pick"), FL_F + 5);
  auto* field = new TEdit(10, 30, 150, 21);
  form.end();
  std::vector<std::pair<unsigned short, TShiftState>> downs;
  std::string entered_with;
  bool consume = false;
  form.KeyPreview = true;
  form.OnKeyDown = [&](Fl_Widget* sender, unsigned short& key, TShiftState shift) {
    EXPECT_EQ(sender, field);
    downs.emplace_back(key, shift);
    // The key comes by reference, and setting it to zero is how a handler reports it as used up.
    if (consume) key = 0;
  };
  // Notes the field's text as it stands when the key arrives. The two Enter presses each add
  // "a|Enter"; the typed 'a' does not reach this handler, or "|other" would appear in the result.
  field->OnKeyPress = [&](Fl_Widget*, char& key) {
    entered_with += field->value();
    entered_with += key == 13 ? "|Enter" : "|other";
  };
  form.show();

  PressKey(&form, field, FL_F + 1, "", FL_CTRL);
  PressKey(&form, field, 'a', "a");
  PressKey(&form, field, FL_Enter, "\r");
  PressKey(&form, field, FL_KP_Enter, "\r");
  PressKey(&form, field, FL_F + 12, "", FL_SHIFT | FL_ALT);
  PressKey(&form, field, FL_F + 5, "");
  consume = true;
  PressKey(&form, field, FL_F + 5, "");
  // Function keys arrive as 111 plus their number: F1 as 112, F5 as 116, F12 as 123. F5 is listed
  // twice because the handler sees it both when it lets the key pass and when it consumes it.
  const std::vector<std::pair<unsigned short, TShiftState>> expected = {
      {112, FL_CTRL}, {123, FL_SHIFT | FL_ALT}, {116, 0}, {116, 0}};
  EXPECT_EQ(downs, expected);
  // The typed key and Enter belong to the field; Enter changes nothing in it.
  EXPECT_EQ(entered_with, "a|Entera|Enter");
  EXPECT_STREQ(field->value(), "a");
  // The first F5 went on to the menu's shortcut; the second was consumed before it.
  EXPECT_EQ(menu_picks, 1);

  // With the preview off the handler is no longer called, so the list keeps its four entries.
  form.KeyPreview = false;
  PressKey(&form, field, FL_F + 1, "");
  EXPECT_EQ(downs.size(), expected.size());
}

TEST_F(Forms, ShowModalCentresTheFormFocusesTheFirstTabStopAndReturnsTheResult) {
  TForm form(240, 120, "Modal");
  form.Position = poScreenCenter;
  new TLabel(10, 10, 100, 13, "No tab stop");
  auto* skipped = new TEdit(10, 30, 100, 21);
  // This field comes before the button in the form, so the focus would land on it if fields
  // without a tab stop were not passed over.
  skipped->SetTabStop(false);
  auto* ok = new TButton(10, 70, 75, 25, "OK");
  ok->ModalResult = mrOK;
  ok->SetDefault(true);
  form.end();
  int X, Y, W, H;
  Fl::screen_xywh(X, Y, W, H, 0);

  // This must come before ShowModal, which does not return until the callback has brought the form
  // to an end.
  WhenModal([&](Fl_Window* modal) {
    EXPECT_EQ(modal, &form);
    EXPECT_EQ(Fl::focus(), ok);
    EXPECT_EQ(form.x(), X + (W - 240) / 2);
    EXPECT_EQ(form.y(), Y + (H - 120) / 2);
    PressKey(modal, nullptr, FL_Escape, "\033");  // a form ignores Escape
    EXPECT_TRUE(form.shown());
    PressKey(modal, nullptr, FL_KP_Enter, "\r");
  });
  EXPECT_EQ(form.ShowModal(), mrOK);

  // The same form is shown a second time. Getting mrCancel also shows that the mrOK of the first
  // run does not linger as the result.
  WhenModal([](Fl_Window* modal) { Fl::handle(FL_CLOSE, modal); });  // the title bar's close button
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_FALSE(form.shown());
}

// A result that a timer sets comes with no event after it: the modal loop must notice it by
// itself. The alarm only wakes a loop that would wait for the next event for ever.
TEST_F(Forms, ShowModalEndsOnAResultThatATimerSets) {
  TForm form(200, 80, "Timer");
  form.end();
  // A lambda used as a signal handler can capture nothing, so the flag has to be static, and
  // volatile sig_atomic_t is the type a handler may write. Being static it would outlive a
  // repeated run of the test, hence the reset below.
  static volatile std::sig_atomic_t woken_by_alarm;
  woken_by_alarm = 0;
  struct sigaction wake = {}, previous;
  // Without a handler SIGALRM would end the process. With one, a loop that is stuck waiting is
  // interrupted, and the test can fail on the flag instead.
  wake.sa_handler = [](int) { woken_by_alarm = 1; };
  sigaction(SIGALRM, &wake, &previous);
  WhenModal([&](Fl_Window*) {
    // Late enough for the window's own events to have come and gone.
    Fl::add_timeout(0.3, [](void* modal) { static_cast<TForm*>(modal)->ModalResult = mrOK; }, &form);
  });
  // Ten seconds leaves ample room for the 0.3 second timer, so the alarm goes off only if the loop
  // misses the result.
  alarm(10);
  EXPECT_EQ(form.ShowModal(), mrOK);
  // The alarm is cancelled before the old handler returns; in the other order a late alarm could
  // reach the default action and end the process.
  alarm(0);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_FALSE(woken_by_alarm);
}

// The real box, inspected while it waits: caption, one focused OK button, centred.
void ExpectMessageBox(const char* caption, TMessageIcon icon, int children, int closing_key) {
  int X, Y, W, H;
  Fl::screen_xywh(X, Y, W, H, 0);
  // The checks sit in a callback, and would be skipped silently if no modal window came up. The
  // flag turns that into a failure.
  bool checked = false;
  WhenModal([&](Fl_Window* box) {
    checked = true;
    EXPECT_STREQ(box->label(), caption);
    // A box with an icon has one child more than a box without: 3 against 2. The button is the
    // first child in both.
    EXPECT_EQ(box->children(), children);
    auto* ok = dynamic_cast<TButton*>(box->child(0));
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->label(), "OK");
    EXPECT_EQ(Fl::focus(), ok);
    EXPECT_EQ(box->x(), X + (W - box->w()) / 2);
    EXPECT_EQ(box->y(), Y + (H - box->h()) / 2);
    // A closing key of 0 stands for the title bar's close button; otherwise the key is sent with
    // the text that it types.
    if (closing_key) PressKey(box, nullptr, closing_key, closing_key == FL_Escape ? "\033" : " ");
    else Fl::handle(FL_CLOSE, box);
  });
  ModalMessageBox(caption, "Floating point division by zero.", icon);
  EXPECT_TRUE(checked);
  EXPECT_EQ(Fl::modal(), nullptr);
}

TEST_F(Forms, ModalMessageBoxHasOneOkButtonAndClosesByKeyOrCloseButton) {
  ExpectMessageBox("With a stop sign", StopIcon, 3, ' ');
  ExpectMessageBox("Without an icon", NoIcon, 2, FL_Escape);
  ExpectMessageBox("Closed from the title bar", NoIcon, 2, 0);
}

// A box belongs to the window that has the focus: it is centred on it, within the screen's work
// area where that window lies near an edge.
TEST_F(Forms, ModalMessageBoxIsCentredOnTheWindowWithTheFocus) {
  int X, Y, W, H;
  Fl::screen_work_area(X, Y, W, H, 0);
  TForm form(400, 300, "Owner");
  auto* field = new TEdit(10, 10, 100, 21);
  form.end();
  struct Place {
    int x, y;
  };
  // The first place leaves room around the form. At the second the form starts 60 pixels from the
  // right edge but is 400 wide, so its centre lies 140 pixels beyond the edge and the box has to
  // be moved back.
  for (const Place place : {Place{20, 40}, Place{X + W - 60, Y + H - 50}}) {
    SCOPED_TRACE(testing::Message() << "the window at " << place.x << ", " << place.y);
    form.position(place.x, place.y);
    form.Show();
    // The window may take a moment to appear, so events are handled for up to 20 waits of 0.05
    // seconds, one second in all.
    for (int k = 0; k < 20 && !form.visible(); ++k) Fl::wait(0.05);
    // The focus is set by hand because it decides which window the box is centred on.
    Fl::focus(field);
    bool checked = false;
    WhenModal([&](Fl_Window* box) {
      checked = true;
      const int centred_x = form.x() + (form.w() - box->w()) / 2, centred_y = form.y() + (form.h() - box->h()) / 2;
      if (centred_x + box->w() <= X + W && centred_y + box->h() <= Y + H) {
        EXPECT_EQ(box->x(), centred_x);
        EXPECT_EQ(box->y(), centred_y);
      } else {
        // At the edge, where FLTK keeps a pixel more for a frame.
        EXPECT_LE(box->x() + box->w(), X + W);
        // Together with the upper bound this requires the box to touch the edge, give or take a
        // pixel; a box moved further in than needed would fail.
        EXPECT_GE(box->x() + box->w(), X + W - 1);
        EXPECT_LE(box->y() + box->h(), Y + H);
        EXPECT_GE(box->y() + box->h(), Y + H - 1);
      }
      PressKey(box, nullptr, FL_Enter, "\r");
    });
    ModalMessageBox("Owned", "Floating point division by zero.", StopIcon);
    EXPECT_TRUE(checked);
  }
  form.hide();
}

// A field's whole text can come back in a message: the box must still fit the screen, with
// control characters as wide as the ^X that stands for each.
TEST_F(Forms, ModalMessageBoxKeepsALongTextAndItsOkButtonOnTheScreen) {
  int X, Y, W, H;
  Fl::screen_xywh(X, Y, W, H, 0);
  const struct {
    const char* name;
    std::string quoted;
  } texts[] = {
      {"5,000 digits",        std::string(5000, '7')},
      {"32,767 digits",       std::string(32767, '7')},
      {"100 U+0001",          std::string(100, '\x01')},
      {"2,000 DEL",           std::string(2000, '\x7f')},
      {"32,767 U+0001",       std::string(32767, '\x01')},
      {"tabs between digits", std::string(200, '\t') + std::string(200, '7') + std::string(200, '\t')},
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.name);
    bool checked = false;
    WhenModal([&](Fl_Window* box) {
      checked = true;
      EXPECT_GE(box->x(), X);
      EXPECT_LE(box->x() + box->w(), X + W);
      EXPECT_LE(box->h(), H);
      Fl_Widget* ok = box->child(0);
      // FLTK counts a child's position from its window's corner, so the box's own position is
      // added to get a place on the screen.
      EXPECT_GE(box->x() + ok->x(), X);
      EXPECT_LE(box->y() + ok->y() + ok->h(), Y + H);
      PressKey(box, nullptr, FL_Enter, "\r");
    });
    ModalMessageBox("Long", "'" + text.quoted + "' is not a valid floating point value.", StopIcon);
    EXPECT_TRUE(checked);
  }
}

TEST_F(Forms, AMissingHelpFileIsReportedInTheErrorBox) {
  Application.HelpFile = "forms_tests_missing.hlp";
  // HandleEvent turns the error thrown inside it into an error box, as it would for an event of
  // the running program.
  Application.HandleEvent([] { Application.HelpCommand(HELP_CONTENTS, 0); });
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, "Cannot find the help file forms_tests_missing.hlp.");
  EXPECT_EQ(recorder.boxes[0].icon, StopIcon);
}

TEST(LocateHelpFile, LooksBesideTheProgramNeverInTheWorkingDirectory) {
  char program[4096];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  ASSERT_GT(length, 0);
  std::string directory(program, static_cast<std::size_t>(length));
  // Cuts from the last slash on, so "/a/b/forms_tests" becomes "/a/b".
  directory.erase(directory.rfind('/'));
  const std::string beside = directory + "/forms_tests_beside.hlp";
  // The temporary stream is destroyed at the end of the statement, which closes the file before it
  // is looked up.
  std::ofstream(beside) << "<HTML></HTML>";
  EXPECT_EQ(LocateHelpFile("forms_tests_beside.hlp"), beside);
  std::remove(beside.c_str());

  // mkdtemp replaces the six X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char working[] = "/tmp/forms_tests_XXXXXX";
  ASSERT_NE(mkdtemp(working), nullptr);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(working), 0);
  std::ofstream("forms_tests_here.hlp") << "<HTML></HTML>";
  EXPECT_EQ(LocateHelpFile("forms_tests_here.hlp"), "");
  std::remove("forms_tests_here.hlp");
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow. The file goes before the directory because rmdir removes only an empty one.
  ASSERT_EQ(chdir(previous), 0);
  rmdir(working);
}

struct ScaleCase {
  const char* setting;    // QUORVANE_SCALE, null when unset
  const char* resources;  // the display's X resources, null when it has none
  double scale;
};

TEST(FormScale, FromTheUsersSettingElseFromXftDpiWithinOneToFour) {
  // The display's scale is its dpi over 96, held between 1 and 4: 144 gives 1.5, 72 gives 0.75 and
  // is raised to 1, 960 gives 10 and is cut to 4. A user's setting outside that range is ignored
  // rather than cut, so "5" without resources gives 1 and "0.5" leaves the choice to the display's
  // 192, which gives 2.
  const ScaleCase cases[] = {
      {nullptr, nullptr,                                        1},
      {nullptr, "Xft.dpi:\t96\n",                               1},
      {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
      {nullptr, "Xft.dpi: 144",                                 1.5},
      {nullptr, "Xft.dpi:\t72\n",                               1},  // never below the designed size
      {nullptr, "Xft.dpi:\t960\n",                              4},
      {nullptr, "Xft.dpi:\tlots\n",                             1},
      {nullptr, "Xft.dpi:\t-192\n",                             1},
      {nullptr, "Xft.dpix:\t192\nMyXft.dpi:\t192\n",            1},
      {"2",     nullptr,                                        2},
      {"1.25",  "Xft.dpi:\t192\n",                              1.25},  // the user's setting wins
      {"1",     "Xft.dpi:\t192\n",                              1},
      {"",      "Xft.dpi:\t192\n",                              2},  // not a scale: the display decides
      {"0.5",   "Xft.dpi:\t192\n",                              2},
      {"5",     nullptr,                                        1},
      {"2x",    nullptr,                                        1},
      {"nan",   nullptr,                                        1},
  };
  for (const ScaleCase& c : cases)
    EXPECT_EQ(ScaleOf(c.setting, c.resources), c.scale)
        << (c.setting ? c.setting : "(unset)") << " / " << (c.resources ? c.resources : "(none)");
}

// A wanted scale, the work area it must fit, and the scale that is left.
struct FitCase {
  double scale;
  ScreenArea work_area;
  double fitted;
};

// The widest and the tallest form 600 x 360, as the program's: 608 x 387 in the classic frame.
TEST(FormScale, GoesNoFurtherThanTheLargestFormFitsTheWorkAreaNorBelowOne) {
  // The result is the smallest of the wanted scale, width / 608 and height / 387, but at least 1.
  // For 4 on 1280 x 1024 these are 4, 2.11 and 2.65, so the width decides; for 2 on 1920 x 1080
  // they are 2, 3.16 and 2.79, so the wish stands; on 320 x 240 the width allows only 0.53, which
  // is raised to 1.
  const FitCase cases[] = {
      {4,   {0, 0, 1280, 1024}, 1280.0 / 608},
      {2,   {0, 0,  800,  600},  800.0 / 608},
      {2,   {0, 0, 1920, 1080}, 2},
      {4,   {0, 0, 3840, 1200}, 1200.0 / 387},  // a wide screen: its height decides
      {3,   {0, 32, 1920, 800},  800.0 / 387},  // below a panel
      {2,   {0, 0,  640,  480}, 640.0 / 608},
      {1.5, {0, 0,  320,  240}, 1},  // smaller than the designed forms: they keep their size
      {1,   {0, 0,  800,  600}, 1},
  };
  for (const FitCase& c : cases)
    EXPECT_DOUBLE_EQ(ScaleToFit(c.scale, c.work_area, {600, 360}), c.fitted)
        << c.scale << " on " << c.work_area.w << " x " << c.work_area.h;
  EXPECT_EQ(ScaleToFit(4, {0, 0, 800, 600}, {0, 0}), 4);  // no forms named: as the user asked
}

}  // namespace
