// The help as its viewer shows it: every page of it fits the viewer's width.
#include <gtest/gtest.h>

#include <memory>

#include <FL/Fl_Help_View.H>

#include "platform/forms.h"
#include "tests/support/gui_events.h"

// Last: through Xlib it defines Button1 as a macro.
#include <FL/Fl_Image_Surface.H>

namespace {

Fl_Help_View* HelpViewOf(Fl_Window* viewer) {
  for (int k = 0; k < viewer->children(); ++k)
    if (auto* view = dynamic_cast<Fl_Help_View*>(viewer->child(k))) return view;
  return nullptr;
}

// The pixels of the strip of the view just left of its scroll bar that are not its background: a
// table or a line that runs past the view's width is cut off there.
long PixelsAtTheRightEdge(Fl_Window* viewer, Fl_Help_View* view) {
  constexpr int Strip = 1;
  Fl_Image_Surface surface(viewer->w(), viewer->h());
  surface.set_current();
  surface.draw(viewer);
  std::unique_ptr<Fl_RGB_Image> picture(surface.image());
  Fl_Display_Device::display_device()->set_current();
  const uchar* pixels = reinterpret_cast<const uchar*>(picture->data()[0]);
  const int bar = view->scrollbar_size() ? view->scrollbar_size() : Fl::scrollbar_size();
  const int right = view->x() + view->w() - Fl::box_dx(view->box()) - bar;
  uchar background[3];
  Fl::get_color(view->color(), background[0], background[1], background[2]);
  long marked = 0;
  for (int y = view->y() + Fl::box_dy(view->box()); y < view->y() + view->h() - Fl::box_dh(view->box()); ++y)
    for (int x = right - Strip; x < right; ++x) {
      const uchar* pixel = pixels + 3 * (static_cast<long>(y) * viewer->w() + x);
      if (pixel[0] != background[0] || pixel[1] != background[1] || pixel[2] != background[2]) ++marked;
    }
  return marked;
}

TEST(HelpViewer, EveryPageOfTheHelpFitsTheViewersWidth) {
  BoxRecorder recorder;
  Application.HelpCommand(HELP_CONTENTS, 0);
  Fl_Window* viewer = ShownWindowTitled("Quorvane Help");
  ASSERT_NE(viewer, nullptr);
  Fl_Help_View* view = HelpViewOf(viewer);
  ASSERT_NE(view, nullptr);
  for (int k = 0; k < 10; ++k) Fl::wait(0.02);
  for (int line = 0; line < view->size(); line += view->h() / 2) {
    view->topline(line);
    EXPECT_EQ(PixelsAtTheRightEdge(viewer, view), 0) << "at line " << line;
  }
  viewer->hide();
  EXPECT_TRUE(recorder.boxes.empty());
}

}  // namespace
