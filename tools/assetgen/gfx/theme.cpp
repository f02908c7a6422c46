// The toolkit theme "theme_1": the widget sheet (frames of 40), the icon sheet (frames of 32) and
// the list mask. Sliced widgets are drawn whole at a model size and cut, and the stretched pieces
// are made constant along their stretch direction, so they join without seams at any size.
#include <cmath>
#include <string>

#include "art.h"

namespace gfx {

namespace {

// Frames are kF pixels square and kPerRow to a row. Twelve of 40 take 480 of the 512-pixel sheet,
// so a strip of 32 pixels at the right holds no frame.
constexpr int kF = 40, kPerRow = 12;

// Warm palette: orange title bars and buttons, a cream face, dark brown lines and text.
constexpr Rgb kInk{0.25, 0.12, 0.02};
constexpr Rgb kFace{1.0, 0.93, 0.8};
constexpr Rgb kOrangeHi{1.0, 0.7, 0.28};
constexpr Rgb kOrangeLo{0.86, 0.38, 0.06};

// Frame numbers start at 1 and run left to right, then down. Frame 14 gives 13 % 12 * 40 = 40 and
// 13 / 12 * 40 = 40, the second frame of the second row. A number below 1 would give an x off the
// left edge.
void frameOrigin(int n, int& x, int& y) {
  x = (n - 1) % kPerRow * kF;
  y = (n - 1) / kPerRow * kF;
}

// Copies a kF × kF piece of a model picture into frame n of the sheet.
void cut(Canvas& sheet, const Canvas& model, int mx, int my, int n) {
  int x, y;
  frameOrigin(n, x, y);
  cairo_t* cr = sheet.cr();
  cairo_save(cr);
  // The clip confines the paint below to one frame. Without it the rest of the model would land on
  // the neighbouring frames.
  cairo_rectangle(cr, x, y, kF, kF);
  cairo_clip(cr);
  // SOURCE replaces what the frame held, alpha included, so half-transparent model pixels arrive
  // unchanged instead of being blended.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The offset puts model point (mx, my) on the frame's corner. For frame 12 at x = 440 and mx =
  // 80 the model is shifted by 360, so its column 80 lands on column 440.
  cairo_set_source_surface(cr, model.surface(), x - mx, y - my);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Makes frame n constant along x (every column a copy of its middle column) or along y.
enum class Stretch { alongX, alongY, both };
// Works in place on a frame that cut has already filled. The middle column or row only ever gets
// its own value, so it is still intact when later pixels read it.
void flatten(Canvas& sheet, int n, Stretch s) {
  int x0, y0;
  frameOrigin(n, x0, y0);
  uint32_t* p = sheet.pixels();
  const int st = sheet.stride();
  const uint32_t centre = p[(y0 + kF / 2) * st + x0 + kF / 2];
  for (int y = 0; y < kF; ++y) {
    for (int x = 0; x < kF; ++x) {
      uint32_t& px = p[(y0 + y) * st + x0 + x];
      if (s == Stretch::alongX)
        px = p[(y0 + y) * st + x0 + kF / 2];
      else if (s == Stretch::alongY)
        px = p[(y0 + kF / 2) * st + x0 + x];
      else
        px = centre;
    }
  }
  // cairo has to be told when pixels were written directly, before it draws on the surface again.
  sheet.markDirty();
}

// A 120 × 120 model cut into nine frames: corners as drawn, edges and middle flattened.
void nineSlice(Canvas& sheet, const Canvas& model, const int frames[9]) {
  // The frames are listed row by row from the top left. Entry 5 is column 2, row 1, so it is cut
  // from (80, 40). Entries 0, 2, 6 and 8 are the corners and are not flattened.
  for (int i = 0; i < 9; ++i) cut(sheet, model, i % 3 * kF, i / 3 * kF, frames[i]);
  flatten(sheet, frames[1], Stretch::alongX);
  flatten(sheet, frames[7], Stretch::alongX);
  flatten(sheet, frames[3], Stretch::alongY);
  flatten(sheet, frames[5], Stretch::alongY);
  flatten(sheet, frames[4], Stretch::both);
}

// A 120 × 40 model cut into left cap, middle (flattened) and right cap.
void threeSlice(Canvas& sheet, const Canvas& model, int l, int m, int r) {
  cut(sheet, model, 0, 0, l);
  cut(sheet, model, kF, 0, m);
  cut(sheet, model, 2 * kF, 0, r);
  // Only the middle piece is stretched. The caps keep their drawn shape, so a model's middle third
  // should look the same in every column.
  flatten(sheet, m, Stretch::alongX);
}

void setRgb(cairo_t* cr, Rgb c, double a = 1) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

// Fills the current path and leaves it in place, so callers can stroke the same outline next.
// Callers that go on to another shape must clear it with cairo_new_path. y0 and y1 are canvas
// positions, not offsets within the shape.
void fillGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double a = 1) {
  cairo_pattern_t* g = verticalGradient(y0, y1, top, a, bottom, a);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  // The context holds its own reference to its source, so the local one can be dropped here.
  cairo_pattern_destroy(g);
}

// [SECTION] Window

void windowModel(Canvas& m) {
  cairo_t* cr = m.cr();
  const double r = 14;
  // Frame: orange rim all round, title bar on top.
  roundedRect(cr, 1, 1, 118, 118, r);
  setRgb(cr, kOrangeLo);
  cairo_fill(cr);
  roundedRect(cr, 1, 1, 118, 40, r);
  // The rectangle covers the bar from y = 20 down to 41, which squares its lower corners and
  // leaves only the top ones rounded.
  cairo_rectangle(cr, 1, 20, 118, 21);
  fillGradient(cr, 1, 41, kOrangeHi, kOrangeLo);
  // fillGradient kept the bar as the current path. It is dropped so the gloss does not fill the
  // bar again.
  cairo_new_path(cr);
  // Gloss on the upper half of the bar.
  roundedRect(cr, 4, 3, 112, 16, 10);
  cairo_pattern_t* g = verticalGradient(3, 19, {1, 1, 1}, 0.45, {1, 1, 1}, 0.05);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Face.
  roundedRect(cr, 6, 40, 108, 74, 8);
  setRgb(cr, kFace);
  cairo_fill(cr);
  cairo_rectangle(cr, 6, 40, 108, 2);
  setRgb(cr, {0.55, 0.25, 0.04}, 0.8);
  cairo_fill(cr);
  cairo_rectangle(cr, 6, 42, 108, 3);
  setRgb(cr, {0.6, 0.4, 0.2}, 0.18);
  cairo_fill(cr);
  // The half-pixel offset centres the one-pixel line on a pixel, from 6 to 7. On a whole
  // coordinate it would smear over two.
  roundedRect(cr, 6.5, 40.5, 107, 73, 8);
  cairo_set_line_width(cr, 1);
  setRgb(cr, {0.5, 0.25, 0.05}, 0.6);
  cairo_stroke(cr);
  // The outline comes last so nothing covers it. Two pixels wide and centred on 1, it spans 0 to 2
  // and just reaches the edge of the model.
  roundedRect(cr, 1, 1, 118, 118, r);
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
}

// Paints one frame, normal or held down. Pressing swaps the light-to-dark gradient for a
// dark-to-light one, moves the cross by one pixel and leaves out the gloss, which together make
// the button look sunk.
void closeButton(Canvas& sheet, int n, bool down) {
  int x, y;
  frameOrigin(n, x, y);
  Canvas c(kF, kF);
  cairo_t* cr = c.cr();
  cairo_arc(cr, 20, 20, 16, 0, 2 * M_PI);
  fillGradient(cr, 4, 36, down ? Rgb{0.7, 0.1, 0.05} : Rgb{1, 0.45, 0.3},
               down ? Rgb{0.85, 0.2, 0.1} : Rgb{0.75, 0.08, 0.04});
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double o = down ? 1 : 0;
  cairo_move_to(cr, 14 + o, 14 + o);
  cairo_line_to(cr, 26 + o, 26 + o);
  cairo_move_to(cr, 26 + o, 14 + o);
  cairo_line_to(cr, 14 + o, 26 + o);
  cairo_set_line_width(cr, 4.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
  if (!down) {
    // A unit circle scaled to 10 × 5 gives an ellipse from (10, 8) to (30, 18). The path keeps its
    // shape after the restore, so the fill needs no scaling.
    cairo_save(cr);
    cairo_translate(cr, 20, 13);
    cairo_scale(cr, 10, 5);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_fill(cr);
  }
  paintCanvas(sheet.cr(), c, x, y);
}

// [SECTION] Buttons and pills

enum class Look { normal, pressed, toggled };

// Draws a pill over the full width of the model, from back to front: shadow, body, outline, then
// gloss or inner shade. All the looks share one outline, so swapping them does not move the edge.
void pillModel(Canvas& m, Look look, double inset = 3) {
  cairo_t* cr = m.cr();
  // With the default inset of 3 the body is 40 - 6 = 34 high, from 3 to 37, with a corner radius
  // of 15. The shadow lies 1.5 lower and ends at 38.5, still inside the frame.
  const double h = kF - 2 * inset, r = h / 2 - 2;
  roundedRect(cr, 2, inset + 1.5, m.width() - 4, h, r);
  setRgb(cr, {0, 0, 0}, 0.3);
  cairo_fill(cr);
  roundedRect(cr, 2, inset, m.width() - 4, h, r);
  switch (look) {
    case Look::normal:
      fillGradient(cr, inset, inset + h, {1, 0.88, 0.58}, {0.96, 0.6, 0.2});
      break;
    case Look::pressed:
      fillGradient(cr, inset, inset + h, {0.82, 0.45, 0.12}, {0.96, 0.7, 0.36});
      break;
    case Look::toggled:
      fillGradient(cr, inset, inset + h, {1, 0.98, 0.7}, {1, 0.78, 0.18});
      break;
  }
  // Strokes the body path that fillGradient kept, whichever case ran.
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
  // A raised pill gets a white gloss on its upper part, 34 * 0.42 = 14.28 high. A pressed one gets
  // a thin dark band under its top edge instead, as if the rim cast a shadow.
  if (look != Look::pressed) {
    roundedRect(cr, 6, inset + 2, m.width() - 12, h * 0.42, r * 0.6);
    cairo_pattern_t* g = verticalGradient(inset + 2, inset + 2 + h * 0.42, {1, 1, 1}, 0.6, {1, 1, 1}, 0.1);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  } else {
    roundedRect(cr, 4, inset + 2, m.width() - 8, 5, 3);
    setRgb(cr, {0.3, 0.12, 0}, 0.25);
    cairo_fill(cr);
  }
  // The white ring sits just inside the ink. The outline reaches x = 3 and the ring spans 2.75 to
  // 4.25, so it is drawn after the outline and overlaps it slightly.
  if (look == Look::toggled) {
    roundedRect(cr, 3.5, inset + 1.5, m.width() - 7, h - 3, r - 1);
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_stroke(cr);
  }
}

// A fixed-size button that fills one frame and is not sliced. Its gradients repeat the colours of
// pillModel, so a change to one look belongs in both places.
void squareButton(Canvas& sheet, int n, Look look) {
  Canvas m(kF, kF);
  cairo_t* cr = m.cr();
  roundedRect(cr, 3, 3, 34, 34, 7);
  switch (look) {
    case Look::normal:
      fillGradient(cr, 3, 37, {1, 0.88, 0.58}, {0.96, 0.6, 0.2});
      break;
    case Look::pressed:
      fillGradient(cr, 3, 37, {0.82, 0.45, 0.12}, {0.96, 0.7, 0.36});
      break;
    case Look::toggled:
      fillGradient(cr, 3, 37, {1, 0.98, 0.7}, {1, 0.78, 0.18});
      break;
  }
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
  cut(sheet, m, 0, 0, n);
}

// [SECTION] Input, slider, tooltip, progress, switch

void inputModel(Canvas& m) {
  cairo_t* cr = m.cr();
  roundedRect(cr, 2, 3, m.width() - 4, 34, 8);
  fillGradient(cr, 3, 37, {0.1, 0.05, 0.02}, {0.22, 0.12, 0.05});
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
  // A light line along the bottom edge and a dark band under the top one make the field look
  // recessed.
  roundedRect(cr, 3.5, 35, m.width() - 7, 1.5, 1);
  setRgb(cr, {1, 0.85, 0.6}, 0.6);
  cairo_fill(cr);
  roundedRect(cr, 4, 5, m.width() - 8, 4, 2);
  setRgb(cr, {0, 0, 0}, 0.5);
  cairo_fill(cr);
}

// The track is 10 pixels high, centred at y = 20 and kept 6 pixels away from both ends.
// makeWidgets cuts it as three slices and also takes its two ends alone.
void sliderModel(Canvas& m) {
  cairo_t* cr = m.cr();
  roundedRect(cr, 6, 15, m.width() - 12, 10, 5);
  fillGradient(cr, 15, 25, {0.25, 0.12, 0.03}, {0.45, 0.25, 0.08});
  cairo_set_line_width(cr, 1.5);
  setRgb(cr, kInk);
  cairo_stroke(cr);
  roundedRect(cr, 7, 23.5, m.width() - 14, 2, 1);
  setRgb(cr, {1, 0.9, 0.7}, 0.7);
  cairo_fill(cr);
}

void knob(Canvas& sheet, int n, Rgb hi, Rgb lo) {
  Canvas m(kF, kF);
  cairo_t* cr = m.cr();
  cairo_arc(cr, 20, 21.5, 15, 0, 2 * M_PI);
  setRgb(cr, {0, 0, 0}, 0.35);
  cairo_fill(cr);
  cairo_arc(cr, 20, 20, 15, 0, 2 * M_PI);
  // The gradient starts from a small circle up and to the left of the centre, which puts the
  // highlight there. It ends at radius 16, just past the disc's 15, so the disc stays inside it.
  cairo_pattern_t* g = cairo_pattern_create_radial(16, 14, 2, 20, 20, 16);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 0.95);
  cairo_pattern_add_color_stop_rgb(g, 0.35, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
  cut(sheet, m, 0, 0, n);
}

void tooltipModel(Canvas& m) {
  cairo_t* cr = m.cr();
  roundedRect(cr, 2, 4, m.width() - 4, 32, 12);
  fillGradient(cr, 4, 36, {0.22, 0.3, 0.27}, {0.08, 0.12, 0.1}, 0.95);
  cairo_set_line_width(cr, 2);
  setRgb(cr, {0.8, 0.95, 0.85}, 0.9);
  cairo_stroke(cr);
}

// The filled bar and the empty trough use the same outline and differ only in colour, so one can
// lie over the other without an edge showing.
void progressModel(Canvas& m, bool bar) {
  cairo_t* cr = m.cr();
  roundedRect(cr, 3, 10, m.width() - 6, 20, 10);
  if (bar)
    fillGradient(cr, 10, 30, {1, 0.85, 0.3}, {0.9, 0.4, 0.05});
  else
    fillGradient(cr, 10, 30, {0.15, 0.08, 0.03}, {0.35, 0.2, 0.08});
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
}

// [SECTION] List

void listModel(Canvas& m) {
  cairo_t* cr = m.cr();
  roundedRect(cr, 1, 1, 118, 118, 10);
  setRgb(cr, {1, 0.98, 0.93});
  cairo_fill(cr);
  // Caption strip along the top.
  roundedRect(cr, 1, 1, 118, 39, 10);
  // Squares the lower corners of the caption and ends it at y = 40, where the top row of frames
  // ends.
  cairo_rectangle(cr, 1, 20, 118, 20);
  fillGradient(cr, 1, 40, {0.98, 0.86, 0.66}, {0.9, 0.74, 0.5});
  cairo_new_path(cr);
  cairo_rectangle(cr, 1, 39, 118, 1.5);
  setRgb(cr, kInk, 0.5);
  cairo_fill(cr);
  cairo_rectangle(cr, 1, 41, 118, 4);
  setRgb(cr, {0.4, 0.25, 0.1}, 0.12);
  cairo_fill(cr);
  // The caption was painted over the edge of the body, so the outline is drawn after it.
  roundedRect(cr, 1, 1, 118, 118, 10);
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk, 0.85);
  cairo_stroke(cr);
}

// Bottom row of the list in edit mode: a bar across the bottom frame, pressed or not.
void listBottomModel(Canvas& m, bool pressed) {
  // Starts from the complete list so that the sides and corners match the plain one. Only the part
  // from y = 80 down is then painted over, and makeWidgets cuts only that row.
  listModel(m);
  cairo_t* cr = m.cr();
  cairo_save(cr);
  roundedRect(cr, 1, 1, 118, 118, 10);
  // Keeps the square bar inside the list's rounded bottom corners.
  cairo_clip(cr);
  cairo_rectangle(cr, 0, 80, 120, 40);
  if (pressed)
    fillGradient(cr, 80, 120, {0.82, 0.45, 0.12}, {0.96, 0.7, 0.36});
  else
    fillGradient(cr, 80, 120, {1, 0.88, 0.58}, {0.96, 0.6, 0.2});
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 80, 120, 1.5);
  setRgb(cr, kInk, 0.7);
  cairo_fill(cr);
  cairo_restore(cr);
  // The bar covered the inner half of the outline, so it is stroked again. This has to follow the
  // restore, or the clip would cut off its outer half.
  roundedRect(cr, 1, 1, 118, 118, 10);
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk, 0.85);
  cairo_stroke(cr);
}

void listItemBg(Canvas& sheet, int n) {
  Canvas m(kF, kF);
  cairo_t* cr = m.cr();
  cairo_rectangle(cr, 0, 0, kF, kF);
  // At half opacity the background behind the row shows through. cut carries this alpha into the
  // sheet unchanged.
  fillGradient(cr, 0, kF, {1, 1, 1}, {0.96, 0.93, 0.86}, 0.5);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, kF - 1, kF, 1);
  setRgb(cr, {0.5, 0.35, 0.2}, 0.35);
  cairo_fill(cr);
  cut(sheet, m, 0, 0, n);
  flatten(sheet, n, Stretch::alongX);
}

void backButton(Canvas& sheet, int n, bool down) {
  Canvas m(kF, kF);
  cairo_t* cr = m.cr();
  roundedRect(cr, 4, 5, 32, 30, 8);
  if (down)
    fillGradient(cr, 5, 35, {0.82, 0.45, 0.12}, {0.96, 0.7, 0.36});
  else
    fillGradient(cr, 5, 35, {1, 0.88, 0.58}, {0.96, 0.6, 0.2});
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
  // The arrow is symmetric about y = 20: the tip at x = 12, the head back to x = 21 between 12 and
  // 28, and the shaft on to x = 28 between 17 and 23.
  cairo_move_to(cr, 12, 20);
  cairo_line_to(cr, 21, 12);
  cairo_line_to(cr, 21, 17);
  cairo_line_to(cr, 28, 17);
  cairo_line_to(cr, 28, 23);
  cairo_line_to(cr, 21, 23);
  cairo_line_to(cr, 21, 28);
  cairo_close_path(cr);
  setRgb(cr, kInk);
  cairo_fill(cr);
  cut(sheet, m, 0, 0, n);
}

// [SECTION] Small parts: check box, radio, switch, grip, shadow, highlight, calendar, bubble

void checkBox(Canvas& sheet, int n, bool checked, bool round) {
  // Box and circle both span 7 to 33, so one gradient range serves both. The mark is drawn after
  // the outline, as a dot for the round kind and a tick for the square one.
  Canvas m(kF, kF);
  cairo_t* cr = m.cr();
  if (round)
    cairo_arc(cr, 20, 20, 13, 0, 2 * M_PI);
  else
    roundedRect(cr, 7, 7, 26, 26, 5);
  fillGradient(cr, 7, 33, {1, 1, 0.95}, {0.9, 0.82, 0.7});
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
  if (checked && round) {
    cairo_arc(cr, 20, 20, 6.5, 0, 2 * M_PI);
    setRgb(cr, kOrangeLo);
    cairo_fill(cr);
  } else if (checked) {
    cairo_move_to(cr, 12, 20);
    cairo_line_to(cr, 18, 27);
    cairo_line_to(cr, 29, 12);
    cairo_set_line_width(cr, 4.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setRgb(cr, {0.85, 0.35, 0.02});
    cairo_stroke(cr);
  }
  cut(sheet, m, 0, 0, n);
}

void topShadow(Canvas& sheet, int n) {
  Canvas m(kF, kF);
  // Black whose opacity grows with the square of the height: 0.25 * 0.55, about 0.14, halfway down
  // and close to 0.55 at the lower edge.
  fillPixels(m, [](double, double y) { return Px{0, 0, 0, std::pow(y / kF, 2) * 0.55}; });
  cut(sheet, m, 0, 0, n);
}

void pressHighlight(Canvas& sheet, int n) {
  Canvas m(kF, kF);
  fillPixels(m, [](double x, double y) {
    // Distance from the centre, where 1 is the middle of a side. In the corners it exceeds 1, and
    // clamp01 keeps the base of pow from going negative, which would give NaN with the exponent
    // 1.6. Halfway out the opacity is about 0.3.
    const double r = std::hypot(x - 20, y - 20) / 20;
    return Px{1, 1, 1, std::pow(clamp01(1 - r), 1.6) * 0.9};
  });
  cut(sheet, m, 0, 0, n);
}

void grip(Canvas& sheet, int n, bool down) {
  Canvas m(kF, kF);
  cairo_t* cr = m.cr();
  roundedRect(cr, 4, 4, 32, 32, 8);
  fillGradient(cr, 4, 36, down ? Rgb{0.82, 0.45, 0.12} : Rgb{1, 0.88, 0.58},
               down ? Rgb{0.96, 0.7, 0.36} : Rgb{0.96, 0.6, 0.2});
  cairo_set_line_width(cr, 2);
  setRgb(cr, kInk);
  cairo_stroke(cr);
  // The three bars start at y = 13, 19 and 25. They are gathered in one path and filled together
  // below.
  for (int i = 0; i < 3; ++i) {
    cairo_rectangle(cr, 12, 13 + i * 6, 16, 2);
  }
  setRgb(cr, kInk, 0.7);
  cairo_fill(cr);
  cut(sheet, m, 0, 0, n);
}

void resizeGrip(Canvas& sheet, int n) {
  Canvas m(kF, kF);
  cairo_t* cr = m.cr();
  // The two loops interleave diagonals around the corner at (36, 36), one set stepping from 36 and
  // the other from 30, so the lines come in close pairs.
  for (int i = 0; i < 3; ++i) {
    cairo_move_to(cr, 36 - i * 9, 36);
    cairo_line_to(cr, 36, 36 - i * 9);
  }
  for (int i = 0; i < 3; ++i) {
    cairo_move_to(cr, 30 - i * 9, 36);
    cairo_line_to(cr, 36, 30 - i * 9);
  }
  cairo_set_line_width(cr, 2.5);
  setRgb(cr, kInk, 0.8);
  cairo_stroke(cr);
  cut(sheet, m, 0, 0, n);
}

void calendarItem(Canvas& sheet, int n, bool marker) {
  Canvas m(kF, kF);
  cairo_t* cr = m.cr();
  roundedRect(cr, 3, 3, 34, 34, 6);
  // The marker is a ring with nothing inside, so what lies beneath it stays visible. The plain
  // item is a filled tile with a faint edge.
  if (marker) {
    cairo_set_line_width(cr, 3);
    setRgb(cr, kOrangeLo);
    cairo_stroke(cr);
  } else {
    fillGradient(cr, 3, 37, {1, 0.97, 0.9}, {0.93, 0.86, 0.74});
    cairo_set_line_width(cr, 1);
    setRgb(cr, kInk, 0.4);
    cairo_stroke(cr);
  }
  cut(sheet, m, 0, 0, n);
}

void bubbleArrow(Canvas& sheet, int n) {
  Canvas m(kF, kF);
  cairo_t* cr = m.cr();
  // The base lies on the top edge of the frame and the tip points down to y = 16. The colour and
  // opacity are those at the lower end of tooltipModel's gradient, so the arrow can continue a
  // bubble above it.
  cairo_move_to(cr, 8, 0);
  cairo_line_to(cr, 20, 16);
  cairo_line_to(cr, 32, 0);
  cairo_close_path(cr);
  setRgb(cr, {0.08, 0.12, 0.1}, 0.95);
  cairo_fill(cr);
  cut(sheet, m, 0, 0, n);
}

// Draws each model on a canvas of its own and cuts it into numbered frames. Numbers 12 apart lie
// directly below each other, so 1, 13 and 25 form a column. A number used twice would lose its
// first picture.
bool makeWidgets(const std::string& path) {
  Canvas sheet(512, 512);
  {
    Canvas m(120, 120);
    windowModel(m);
    const int f[9] = {1, 2, 3, 13, 14, 15, 25, 26, 27};
    nineSlice(sheet, m, f);
  }
  {
    Canvas m(120, 120);
    listModel(m);
    const int f[9] = {37, 38, 39, 49, 50, 51, 61, 62, 63};
    nineSlice(sheet, m, f);
    // The container of the unbuilt kinds shares the list's look; collapsed is its top row alone.
    const int c[9] = {4, 5, 6, 16, 17, 18, 28, 29, 30};
    nineSlice(sheet, m, c);
    cut(sheet, m, 0, 0, 7);
    cut(sheet, m, kF, 0, 8);
    cut(sheet, m, 2 * kF, 0, 9);
    flatten(sheet, 8, Stretch::alongX);
  }
  // Each pass fills three neighbouring frames from the bottom row of the model: 73 to 75 for the
  // released bar, 85 to 87 for the pressed one.
  for (const auto& [pressed, l] : {std::pair{false, 73}, std::pair{true, 85}}) {
    Canvas m(120, 120);
    listBottomModel(m, pressed);
    cut(sheet, m, 0, 2 * kF, l);
    cut(sheet, m, kF, 2 * kF, l + 1);
    cut(sheet, m, 2 * kF, 2 * kF, l + 2);
    flatten(sheet, l + 1, Stretch::alongX);
  }
  const std::pair<Look, int> buttons[] = {{Look::normal, 10}, {Look::pressed, 22}, {Look::toggled, 34}};
  for (const auto& [look, first] : buttons) {
    Canvas m(120, kF);
    pillModel(m, look);
    threeSlice(sheet, m, first, first + 1, first + 2);
  }
  squareButton(sheet, 19, Look::normal);
  squareButton(sheet, 20, Look::pressed);
  squareButton(sheet, 21, Look::toggled);
  {
    Canvas m(120, kF);
    inputModel(m);
    threeSlice(sheet, m, 40, 41, 42);
  }
  {
    Canvas m(120, kF);
    sliderModel(m);
    threeSlice(sheet, m, 46, 47, 48);
  }
  knob(sheet, 45, {1, 0.7, 0.25}, {0.75, 0.3, 0.02});
  {
    Canvas m(120, kF);
    tooltipModel(m);
    // The same model goes into two sets of frames, so both sets look alike.
    threeSlice(sheet, m, 58, 59, 60);
    threeSlice(sheet, m, 97, 98, 99);
  }
  bubbleArrow(sheet, 100);
  {
    Canvas m(120, kF);
    progressModel(m, false);
    threeSlice(sheet, m, 70, 71, 72);
    threeSlice(sheet, m, 106, 107, 108);
  }
  {
    Canvas m(120, kF);
    progressModel(m, true);
    threeSlice(sheet, m, 82, 83, 84);
  }
  {
    Canvas m(120, kF);
    sliderModel(m);
    // Only the two ends are taken. Side by side they make a complete track 80 pixels wide, so
    // there is no middle to flatten.
    cut(sheet, m, 0, 0, 55);
    cut(sheet, m, 2 * kF, 0, 56);
  }
  knob(sheet, 57, {0.95, 0.95, 0.95}, {0.55, 0.55, 0.6});
  checkBox(sheet, 31, false, false);
  checkBox(sheet, 32, true, false);
  checkBox(sheet, 43, false, true);
  checkBox(sheet, 44, true, true);
  grip(sheet, 53, false);
  grip(sheet, 54, true);
  closeButton(sheet, 67, false);
  closeButton(sheet, 68, true);
  resizeGrip(sheet, 69);
  topShadow(sheet, 66);
  pressHighlight(sheet, 81);
  listItemBg(sheet, 89);
  backButton(sheet, 64, false);
  backButton(sheet, 65, true);
  squareButton(sheet, 79, Look::normal);
  squareButton(sheet, 80, Look::normal);
  calendarItem(sheet, 103, false);
  calendarItem(sheet, 105, true);
  // Frame 52 stays fully transparent: it is the invisible touch catcher.
  return writePng(sheet, path);
}

// [SECTION] Icons (32 × 32): a shape filled in colour with a dark outline, readable on the light
// buttons and, tinted white, on the dark keyboard keys.

using IconDraw = void (*)(cairo_t*);

// Outlines the current path, then fills it. The fill hides the inner half of the 2.5-pixel stroke,
// so 1.25 pixels of ink remain outside the shape. It uses up the path and leaves round joins and
// caps set for later strokes in the same icon.
void iconInk(cairo_t* cr, Rgb fill) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2.5);
  setRgb(cr, kInk);
  cairo_stroke_preserve(cr);
  setRgb(cr, fill);
  cairo_fill(cr);
}

// For open lines, which have no inside to fill. A wide ink stroke goes under a narrower coloured
// one, leaving a 1.5-pixel rim on each side: a width of 4.5 is drawn over 7.5 of ink.
void strokeIcon(cairo_t* cr, Rgb color, double width) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, width + 3);
  setRgb(cr, kInk);
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, width);
  setRgb(cr, color);
  cairo_stroke(cr);
}

void iconDelete(cairo_t* cr) {
  cairo_arc(cr, 16, 16, 12, 0, 2 * M_PI);
  iconInk(cr, {0.9, 0.15, 0.1});
  cairo_rectangle(cr, 9, 14, 14, 4);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}
void iconMove(cairo_t* cr) {
  for (int i = 0; i < 3; ++i) roundedRect(cr, 6, 8 + i * 7, 20, 3.5, 1.5);
  iconInk(cr, {0.55, 0.45, 0.35});
}
void iconWeb(cairo_t* cr) {
  cairo_arc(cr, 16, 16, 12, 0, 2 * M_PI);
  iconInk(cr, {0.2, 0.55, 1});
  // The scale shapes the meridian into an ellipse and is undone before the stroke, otherwise the
  // line would be thicker across than along. The side lines stop at 6.5 and 25.5, inside the
  // circle, which at that height runs from about 5.6 to 26.4.
  cairo_save(cr);
  cairo_translate(cr, 16, 16);
  cairo_scale(cr, 5, 12);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_move_to(cr, 4, 16);
  cairo_line_to(cr, 28, 16);
  cairo_move_to(cr, 6.5, 10);
  cairo_line_to(cr, 25.5, 10);
  cairo_move_to(cr, 6.5, 22);
  cairo_line_to(cr, 25.5, 22);
  cairo_set_line_width(cr, 1.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
}
void iconToggle(cairo_t* cr) {
  roundedRect(cr, 3, 9, 26, 14, 7);
  iconInk(cr, {0.3, 0.8, 0.3});
  cairo_arc(cr, 22, 16, 5.5, 0, 2 * M_PI);
  iconInk(cr, {1, 1, 1});
}
void iconMenu(cairo_t* cr) {
  cairo_arc(cr, 16, 16, 12, 0, 2 * M_PI);
  iconInk(cr, {0.95, 0.5, 0.08});
  cairo_move_to(cr, 13, 9.5);
  cairo_line_to(cr, 22, 16);
  cairo_line_to(cr, 13, 22.5);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}
void iconNoAds(cairo_t* cr) {
  roundedRect(cr, 4, 8, 24, 16, 3);
  iconInk(cr, {1, 0.85, 0.3});
  useFont(cr, 14);
  setRgb(cr, kInk);
  cairo_move_to(cr, 9.5, 21.5);
  cairo_show_text(cr, "AD");
  // The strike comes after the text so that it crosses over the letters.
  cairo_move_to(cr, 6, 26);
  cairo_line_to(cr, 26, 6);
  strokeIcon(cr, {0.9, 0.1, 0.05}, 3);
}
void iconYes(cairo_t* cr) {
  cairo_move_to(cr, 6, 17);
  cairo_line_to(cr, 13, 24);
  cairo_line_to(cr, 26, 8);
  strokeIcon(cr, {0.25, 0.85, 0.2}, 4.5);
}
void iconNo(cairo_t* cr) {
  cairo_move_to(cr, 8, 8);
  cairo_line_to(cr, 24, 24);
  cairo_move_to(cr, 24, 8);
  cairo_line_to(cr, 8, 24);
  strokeIcon(cr, {0.95, 0.2, 0.1}, 4.5);
}
void iconLoading(cairo_t* cr) {
  // A ring with a gap and an arrow head pointing along it, clockwise.
  const double a = -M_PI * 0.35;
  // Angles grow clockwise because y points down. The arc leaves out 0.5 + 0.2 = 0.7 radians, about
  // 40 degrees, for the arrow head.
  cairo_arc(cr, 16, 16, 10, a + 0.5, a + 2 * M_PI - 0.2);
  strokeIcon(cr, {0.95, 0.6, 0.1}, 3.5);
  // The arc's end less a full turn, which is the same point on the ring. The head is built there
  // from t, the direction of travel, and n, pointing outward: the tip is 6 ahead and the base 2
  // behind, 6 to either side.
  const double e = a - 0.2;
  const double hx = 16 + 10 * std::cos(e), hy = 16 + 10 * std::sin(e);
  const double tx = -std::sin(e), ty = std::cos(e), nx = std::cos(e), ny = std::sin(e);
  cairo_move_to(cr, hx + tx * 6, hy + ty * 6);
  cairo_line_to(cr, hx - tx * 2 + nx * 6, hy - ty * 2 + ny * 6);
  cairo_line_to(cr, hx - tx * 2 - nx * 6, hy - ty * 2 - ny * 6);
  cairo_close_path(cr);
  iconInk(cr, {0.95, 0.6, 0.1});
}
void iconText(cairo_t* cr, const char* text, double size) {
  useFont(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  // Centres the inked box rather than the advance width, which is why the bearings are subtracted.
  // A text 20 wide with an x bearing of 1 starts at 16 - 10 - 1 = 5, and its ink runs from 6 to
  // 26.
  cairo_move_to(cr, 16 - e.width / 2 - e.x_bearing, 16 - e.height / 2 - e.y_bearing);
  cairo_text_path(cr, text);
  iconInk(cr, {1, 1, 1});
}
void iconAbc(cairo_t* cr) {
  iconText(cr, "ABC", 17);
}
void icon123(cairo_t* cr) {
  iconText(cr, "123", 17);
}
void iconSmiley(cairo_t* cr) {
  cairo_arc(cr, 16, 16, 12, 0, 2 * M_PI);
  iconInk(cr, {1, 0.85, 0.2});
  // cairo joins the two arcs with a line, but it runs there and back at y = 13, so the fill shows
  // just two eyes.
  cairo_arc(cr, 12, 13, 2, 0, 2 * M_PI);
  cairo_arc(cr, 20, 13, 2, 0, 2 * M_PI);
  setRgb(cr, kInk);
  cairo_fill(cr);
  // With y pointing down, angles from 0.2 to 0.8 π lie on the lower half and make a smile. The ink
  // colour is still set from the eyes, and the round caps from iconInk.
  cairo_arc(cr, 16, 16, 7, 0.2 * M_PI, 0.8 * M_PI);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}
void iconClear(cairo_t* cr) {
  roundedRect(cr, 5, 5, 22, 22, 4);
  iconInk(cr, {1, 1, 1});
  cairo_move_to(cr, 11, 11);
  cairo_line_to(cr, 21, 21);
  cairo_move_to(cr, 21, 11);
  cairo_line_to(cr, 11, 21);
  cairo_set_line_width(cr, 3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setRgb(cr, kInk);
  cairo_stroke(cr);
}
void iconSpace(cairo_t* cr) {
  cairo_move_to(cr, 4, 14);
  cairo_line_to(cr, 4, 22);
  cairo_line_to(cr, 28, 22);
  cairo_line_to(cr, 28, 14);
  strokeIcon(cr, {1, 1, 1}, 3);
}
void iconDel(cairo_t* cr) {
  cairo_move_to(cr, 3, 16);
  cairo_line_to(cr, 11, 7);
  cairo_line_to(cr, 29, 7);
  cairo_line_to(cr, 29, 25);
  cairo_line_to(cr, 11, 25);
  cairo_close_path(cr);
  iconInk(cr, {1, 1, 1});
  cairo_move_to(cr, 15, 12);
  cairo_line_to(cr, 23, 20);
  cairo_move_to(cr, 23, 12);
  cairo_line_to(cr, 15, 20);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setRgb(cr, kInk);
  cairo_stroke(cr);
}
void iconOk(cairo_t* cr) {
  cairo_move_to(cr, 26, 6);
  cairo_line_to(cr, 26, 18);
  cairo_line_to(cr, 9, 18);
  strokeIcon(cr, {1, 1, 1}, 3);
  // The head is drawn second and covers the left end of the shaft.
  cairo_move_to(cr, 4, 18);
  cairo_line_to(cr, 11, 11);
  cairo_line_to(cr, 11, 25);
  cairo_close_path(cr);
  iconInk(cr, {1, 1, 1});
}
void iconShift(cairo_t* cr) {
  cairo_move_to(cr, 16, 3);
  cairo_line_to(cr, 29, 17);
  cairo_line_to(cr, 22, 17);
  cairo_line_to(cr, 22, 28);
  cairo_line_to(cr, 10, 28);
  cairo_line_to(cr, 10, 17);
  cairo_line_to(cr, 3, 17);
  cairo_close_path(cr);
  iconInk(cr, {1, 1, 1});
}

// Each entry pairs a position in the icon sheet, counted from 1, with its painter. Positions not
// listed stay empty.
const std::pair<int, IconDraw> kIcons[] = {
    {1, iconDelete}, {2, iconMove},   {3, iconWeb},      {6, iconToggle}, {11, iconMenu},   {12, iconNoAds},
    {15, iconYes},   {16, iconNo},    {19, iconLoading}, {57, iconAbc},   {58, iconSmiley}, {59, iconClear},
    {60, icon123},   {61, iconSpace}, {62, iconDel},     {63, iconOk},    {64, iconShift},
};

bool makeIcons(const std::string& path) {
  Canvas sheet(512, 512);
  for (const auto& [n, draw] : kIcons) {
    // A fresh canvas for each icon keeps line widths, caps and leftover paths from reaching the
    // next one, and cuts off what is drawn outside the 32 pixels.
    Canvas c(32, 32);
    draw(c.cr());
    // Sixteen icons fill a 512-pixel row. Number 57 goes to 56 % 16 * 32 = 256 and 56 / 16 * 32 =
    // 96.
    paintCanvas(sheet.cr(), c, (n - 1) % 16 * 32, (n - 1) / 16 * 32);
  }
  return writePng(sheet, path);
}

// [SECTION] List mask: white lets the rows show, black hides; a black border keeps the edge clean.

bool makeMask(const std::string& path) {
  Canvas c(256, 256);
  cairo_t* cr = c.cr();
  // The whole picture is made opaque black first, so hiding depends on colour and not on alpha.
  // The white area then leaves a border of 4 pixels on every side.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  roundedRect(cr, 4, 4, 248, 248, 6);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  return writePng(c, path);
}

}  // namespace

// Nothing is drawn here. Each entry pairs an output name with the function that makes that picture
// and reports whether it was written.
void addThemeJobs(std::vector<Job>& jobs) {
  jobs.push_back({"themes/theme_1/gfx_widgets.png", makeWidgets});
  jobs.push_back({"themes/theme_1/gfx_icons.png", makeIcons});
  jobs.push_back({"themes/theme_1/gfx_mask.png", makeMask});
}

}  // namespace gfx
