// Forms and controls over FLTK 1.3, the application object that owns them and runs their event
// loop, and the boxes that show messages and errors.
//
// Every event handler runs through TApplication::HandleEvent: an error that escapes it is shown
// in the error box and the loop goes on. Coordinates are the window's client coordinates, as in
// FLTK (children of a panel are placed in window coordinates too).
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>

#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

// FLTK's Helvetica at this pixel size stands for the classic 8-point dialog font.
constexpr int FormFontSize = 11;

// The device pixels that one pixel of the forms' designed layout takes: 1 until
// TApplication::Initialize sets it from ScaleOf, kept by ScaleToFit. The forms and controls below take designed
// positions, sizes and fonts and scale them; what draws itself scales with Scaled.
extern double FormScale;

// A designed length in device pixels.
int Scaled(int designed);

// A designed font size in device pixels, rounded down: a font a hair larger than the scale
// would run its captions past the boxes that Scaled gives them.
int ScaledFont(int designed);

// The scale for the user's settings: QUORVANE_SCALE's text (null where unset) where it is a
// number from 1 to 4, else the X resources' Xft.dpi (their text, null where there are none) over
// 96, kept within 1 to 4; 1 where neither says.
double ScaleOf(const char* scale_setting, const char* x_resources);

// A rectangle on the screen, in pixels.
struct ScreenArea {
  int x, y, w, h;
};

// The size of a form's client area, in designed pixels.
struct FormSize {
  int width, height;
};

// The frame and caption that the classic desktop drew around a client area, in designed pixels:
// the main window's 373 x 221 measured 381 x 248 with them.
constexpr FormSize ClassicFrame = {8, 27};

// The largest scale, scale at most and 1 at least, at which a form of the designed client size
// largest, in the classic frame, fits the work area.
double ScaleToFit(double scale, const ScreenArea& work_area, const FormSize& largest);

// Modifier keys held with a key: FL_SHIFT, FL_CTRL, FL_ALT.
using TShiftState = int;

// The virtual key codes of F1 and F2 as an OnKeyDown handler receives them.
constexpr unsigned short VK_F1 = 112;
constexpr unsigned short VK_F2 = 113;

// The help command that opens a help file at its contents page.
constexpr int HELP_CONTENTS = 3;

// Results of ShowModal.
constexpr int mrNone = 0;
constexpr int mrOK = 1;
constexpr int mrCancel = 2;

// Where a form appears when it is shown.
enum TPosition {
  poDesigned,       // where it was placed
  poDesktopCenter,  // centred on the whole desktop, the first time it is shown
  poScreenCenter,   // centred on the primary screen, every time it is shown
  poOwnerFormCenter,  // centred on the window that has the focus (else the main form), every
                      // time it is shown, within that screen's work area; as poScreenCenter
                      // while no window is shown
};

// Another window beside main, which a new one keeps off where the work area leaves it a room of
// at least least_width x least_height (or its whole size); none where its area is empty.
struct OtherWindow {
  ScreenArea area;
  int least_width, least_height;
};

// Where a window of the given size goes so that it covers none of main (all as outer frames,
// gap pixels apart): beside main where the work area has room for it, else below or above, else
// shrunk to the largest room left on any side; within those, off the other window where there is
// room.
ScreenArea PlaceBeside(const ScreenArea& main, const ScreenArea& work_area, int width, int height, int gap,
                       const OtherWindow& other = {{0, 0, 0, 0}, 0, 0});

using TNotifyEvent = std::function<void(Fl_Widget* Sender)>;
using TKeyEvent = std::function<void(Fl_Widget* Sender, unsigned short& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(Fl_Widget* Sender, char& Key)>;

// A top-level window of fixed client size. Escape closes it only where EscapeCloses says so.
class TForm : public Fl_Double_Window {
 public:
  TForm(int client_width, int client_height, const char* caption);

  TPosition Position = poDesigned;
  // With key preview, OnKeyDown sees the keys pressed in the form that its focused control leaves
  // unused (F1, say), before the menu's shortcuts; a handler that sets the key to 0 consumes it.
  bool KeyPreview = false;
  TKeyEvent OnKeyDown;
  // For the windows beside the main window and the About box, which Escape puts away.
  bool EscapeCloses = false;
  // Runs once the application has created the form.
  TNotifyEvent OnCreate;
  std::string HelpFile;
  // Set by a button with a modal result; ends ShowModal.
  int ModalResult = mrNone;

  // Shows the form without waiting.
  void Show();
  // Shows the form modally with the focus on its first tab stop; returns its ModalResult.
  int ShowModal();
  // Hides the form; closing the main form ends the application's event loop.
  void Close();
  // Where beside main the form goes (PlaceBeside, 8 designed pixels apart, its frame taken to be
  // main's: its own is not known before it is shown): its client area, at most its own size, off
  // other where it is shown and the screen leaves a client area of least_width x least_height.
  ScreenArea PlaceBesideWindow(Fl_Window& main, Fl_Window* other, int least_width, int least_height);

 protected:
  int handle(int event) override;

 private:
  void PlaceOnScreen();
  bool placed_ = false;
};

// A caption on the form's face, left-aligned at the top of its bounds. As a label that sizes
// itself to its caption, one without word wrap widens where its caption needs more room in the
// font in use than it was given, and keeps its place: a redraw of part of the form draws only the
// controls there, and a caption that reached past its bounds would lose its end.
class TLabel : public Fl_Box {
 public:
  TLabel(int left, int top, int width, int height, const char* caption, bool word_wrap = false);
};

// A single-line edit field.
class TEdit : public Fl_Input {
 public:
  TEdit(int left, int top, int width, int height);
  // Called with the key 13 each time Enter is pressed in the field.
  TKeyPressEvent OnKeyPress;
  void SetReadOnly(bool read_only);
  // A field that is no tab stop takes the focus only from a click: Tab and the first focus of
  // its form pass it by.
  void SetTabStop(bool tab_stop);
  // A field that shows a number as FloatToStrF writes it, which must never read as another
  // number: where the text up to its last significant character is wider than the field, it is
  // drawn in the largest smaller font that holds it, down to 8 designed pixels. Zeros after the
  // last significant decimal may be cut off: they change no value.
  void SetShowsNumber(bool shows_number);

 protected:
  int handle(int event) override;
  void draw() override;

 private:
  int NumberFontSize();
  bool tab_stop_ = true;
  bool shows_number_ = false;
  std::string shown_tooltip_;  // the tooltip as ScaledTooltip shows it, while it may be shown
};

// A tooltip's text as FLTK is to show it at the scale. FLTK wraps tooltips at a width of its own
// (400 pixels), which at a larger scale breaks lines its larger font would fit: here the text is
// broken at that width times the scale, and the blanks within a line are no-break spaces, at
// which FLTK does not break it again.
std::string ScaledTooltip(const char* text);

// A push button.
class TButton : public Fl_Button {
 public:
  TButton(int left, int top, int width, int height, const char* caption);
  TNotifyEvent OnClick;
  // A non-zero modal result closes a modally shown form with that result when the button is pressed.
  int ModalResult = mrNone;
  // The default button is pressed by Enter anywhere in its form.
  void SetDefault(bool is_default);
  // Runs OnClick as a press would, even when the button is invisible.
  void Click();

 protected:
  int handle(int event) override;
  void draw() override;

 private:
  bool default_ = false;
};

// The menu bar across the top of a form.
class TMainMenu : public Fl_Menu_Bar {
 public:
  TMainMenu(int width, int height);
  // Adds an item by its path ("&File/E&xit"); "&" marks the accelerator. The shortcut (an FLTK
  // key with its modifiers, FL_CTRL + 'q') is shown beside the item and chooses it.
  void AddItem(const char* path, TNotifyEvent on_click, int shortcut = 0);

 private:
  std::list<TNotifyEvent> handlers_;  // stable addresses: the items point at them
};

// A group in the form's colour inside a lowered outer and a raised inner bevel.
class TPanel : public Fl_Group {
 public:
  TPanel(int left, int top, int width, int height);
};

// A picture stretched to the control's size.
class TImage : public Fl_Box {
 public:
  TImage(int left, int top, int width, int height, Fl_Image& picture);

 private:
  std::unique_ptr<Fl_Image> stretched_;
};

class TApplication {
 public:
  // The caption of message and error boxes: the program file's base name.
  std::string Title;
  std::string HelpFile;
  // The first form created; closing it ends Run.
  TForm* MainForm = nullptr;
  // The width of the widest and the height of the tallest client area of the forms the program
  // shows, in designed pixels: Initialize keeps the scale where every form fits the screen's work
  // area (ScaleToFit); 0 x 0 keeps none.
  FormSize LargestForm = {0, 0};

  // Reads the title and the scale and routes the key events of forms through their handlers.
  void Initialize();

  // Creates a form of class T, stores it in reference, and runs its OnCreate. The application
  // owns the form until it ends.
  template <class T>
  void CreateForm(T*& reference) {
    reference = new T();
    Adopt(reference);
  }

  // Shows the main form and processes events until it is closed.
  void Run();

  // Shows error's message in the error box, with a final "." unless the message ends in a
  // character that sorts at or before ".".
  void ShowException(const std::exception& error);

  // Asks the help viewer for the active form's help file (the application's when the form has
  // none). HELP_CONTENTS opens it at its contents page.
  void HelpCommand(int command, long data);

  // Runs an event handler; an error that escapes it goes to the error box.
  template <class Handler>
  void HandleEvent(Handler&& handler) {
    try {
      handler();
    } catch (const std::exception& error) {
      ShowException(error);
    }
  }

  ~TApplication();

 private:
  void Adopt(TForm* form);
  std::vector<TForm*> forms_;
};

extern TApplication Application;

enum TMessageIcon { NoIcon, StopIcon };

using MessageBoxFunction =
    std::function<void(const std::string& caption, const std::string& text, TMessageIcon icon)>;

// A modal box centred on the window it belongs to (poOwnerFormCenter): the text, the icon, one
// OK button.
void ModalMessageBox(const std::string& caption, const std::string& text, TMessageIcon icon);

// What ShowMessage and the error box call: ModalMessageBox unless replaced (tests record here).
extern MessageBoxFunction ShowMessageBox;

// text in a message box captioned with the application's title, without icon.
void ShowMessage(const std::string& text);

// Where the help viewer finds a help file named without a directory: beside the program file,
// else in the data directory of the installation the program file is in, else in the data
// directory it was built for. Empty when none has it.
std::string LocateHelpFile(const std::string& name);
