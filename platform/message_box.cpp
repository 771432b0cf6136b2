// The modal box of ShowMessage and of the error box.
#include <FL/fl_draw.H>

#include <algorithm>

#include "platform/forms.h"

namespace {

// The message as typed: no "@" symbols, no "&" accelerators.
class MessageText : public Fl_Box {
 public:
  MessageText(int left, int top, int width, int height, const std::string& text)
      : Fl_Box(FL_NO_BOX, left, top, width, height, nullptr), text_(text) {}

 protected:
  void draw() override {
    fl_font(FL_HELVETICA, FormFontSize);
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE,
            nullptr, 0);
  }

 private:
  std::string text_;
};

// A white cross on a red disc.
class StopSign : public Fl_Widget {
 public:
  StopSign(int left, int top, int size) : Fl_Widget(left, top, size, size) {}

 protected:
  void draw() override {
    fl_color(fl_rgb_color(208, 0, 0));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, 3);
    int inset = w() / 3;
    fl_line(x() + inset, y() + inset, x() + w() - 1 - inset, y() + h() - 1 - inset);
    fl_line(x() + w() - 1 - inset, y() + inset, x() + inset, y() + h() - 1 - inset);
    fl_line_style(0);
  }
};

constexpr int Margin = 12;
constexpr int IconSize = 32;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;

void CloseMessageBox(Fl_Widget* box, void*) { static_cast<TForm*>(box)->Close(); }

}  // namespace

void ModalMessageBox(const std::string& caption, const std::string& text, TMessageIcon icon) {
  int text_width = 0, text_height = 0;
  fl_font(FL_HELVETICA, FormFontSize);
  fl_measure(text.c_str(), text_width, text_height, 0);
  const int icon_width = icon == StopIcon ? IconSize + Margin : 0;
  const int body_height = std::max(text_height, icon == StopIcon ? IconSize : 0);
  const int width = std::max(Margin + icon_width + text_width + Margin, ButtonWidth + 4 * Margin);
  const int height = Margin + body_height + Margin + ButtonHeight + Margin;

  Fl_Group* building = Fl_Group::current();  // a form may be under construction
  TForm box(width, height, caption.c_str());
  box.Position = poScreenCenter;
  box.callback(CloseMessageBox);  // unlike a form, the box closes on Escape
  auto* ok = new TButton((width - ButtonWidth) / 2, height - Margin - ButtonHeight, ButtonWidth,
                         ButtonHeight, "OK");
  ok->ModalResult = mrOK;
  ok->SetDefault(true);
  if (icon == StopIcon) new StopSign(Margin, Margin, IconSize);
  new MessageText(Margin + icon_width, Margin + (body_height - text_height) / 2, text_width,
                  text_height, text);
  box.end();
  Fl_Group::current(building);
  box.ShowModal();
}
