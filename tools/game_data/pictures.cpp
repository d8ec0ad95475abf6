// The game's pictures (see pictures.h).  Colours: blue for the ordering
// test, green for the memory test, teal for the showing time, warm orange
// for whatever the mouse is over.
#include "pictures.h"

#include <cmath>
#include <string>

#include "text_painter.h"

namespace gamedata {

namespace {

// Paints each picture of the game into a new Canvas and returns it. Shapes are Distance functions,
// negative inside, which are combined and then filled in painting order, so a later fill covers an
// earlier one. The menu pictures start from a crop of the background passed in, taken where they
// are to be shown, so the crop position and the drawing position have to agree. Helpers then paint
// bodies, labels, icons, people and bubbles onto that canvas.
constexpr int kScreenWidth = 600;
constexpr int kScreenHeight = 450;
constexpr int kCell = 50;

// Where the menu draws its pictures.
constexpr int kMenuButtonX = 100;
constexpr int kOrderingButtonY = 100;
constexpr int kMemoryButtonY = 300;
// A figure stands to the right of its button: the button ends at 100 + 200 = 300 and the figure
// runs from 325 to 575. At row 300 its 150 pixels end exactly at the screen's bottom, 450.
constexpr int kFigureX = 325;

const Color kWhite = Hex(0xFFFFFF);
const Color kInk = Hex(0x26364D);
const Color kShadowInk = Hex(0x1B2B44);
const Color kSkin = Hex(0xFFD9B5);
const Color kSkinLine = Hex(0xC98E62);

// The top colour also serves as the glow, a card's outline and a figure's shirt, so changing it
// alters more than the gradient.
struct ButtonColours {
  Color top;
  Color bottom;
  Color border;
};

const ButtonColours kOrderingColours{Hex(0x5B95F0), Hex(0x2F62C8), Hex(0x244E9E)};
const ButtonColours kMemoryColours{Hex(0x4DCB98), Hex(0x21905F), Hex(0x1B7550)};
const ButtonColours kTimeColours{Hex(0x3EB8B8), Hex(0x1E8A8E), Hex(0x176C70)};
const ButtonColours kHoverColours{Hex(0xFFBE5C), Hex(0xF27A1A), Hex(0xC75F10)};

// The half-plane above the line y = level.
Distance Above(double level) {
  // y grows downwards, so the result is negative, meaning inside, above the line: for level 22.5,
  // y = 10 gives -12.5 and y = 30 gives 7.5.
  return [level](double, double y) { return y - level; };
}

// A rounded button body with its drop shadow, an optional glow, a soft gloss
// over the upper half and a thin border.
void PaintButtonBody(Canvas* c, const ButtonColours& colours, bool glow) {
  // The body keeps clear of the canvas edges to leave room for the shadow: on a 200 x 50 button it
  // spans 3 to 197 and 2 to 45. Its middle is thus y = 23.5, which the callers use for their
  // labels as (kButtonHeight - 3) / 2.
  const double w = c->width(), h = c->height();
  const Distance body = RoundedRect(3, 2, w - 3, h - 5, 12);
  if (glow) c->shadow(body, colours.top, 0.55, 6);
  c->shadow(RoundedRect(3, 4, w - 3, h - 3, 12), kShadowInk, 0.22, 4);
  c->fillShape(body, VerticalGradient(2, h - 5, colours.top, colours.bottom));
  c->fillShape(Intersect(RoundedRect(6, 4, w - 6, h - 8, 10), Above((h - 5) / 2.0)), Solid(kWhite), 0.2);
  c->fillShape(Outline(body, 1.2), Solid(colours.border));
}

// A light card for a choice that the mouse is not over.
void PaintChoiceCard(Canvas* c, const ButtonColours& colours) {
  // The same rectangle as in PaintButtonBody, so a choice keeps its place and size when the
  // highlighted picture replaces it.
  const double w = c->width(), h = c->height();
  const Distance body = RoundedRect(3, 2, w - 3, h - 5, 12);
  c->shadow(RoundedRect(3, 4, w - 3, h - 3, 12), kShadowInk, 0.16, 4);
  c->fillShape(body, VerticalGradient(2, h - 5, kWhite, Hex(0xEAF1F9)));
  c->fillShape(Outline(body, 2.0), Solid(colours.top));
}

// A label with a faint shadow below it, centred on (cx, cy).
void PaintLabel(Canvas* c, const TextPainter& font, double cx, double cy, const std::string& text, const Color& colour,
                bool shadow) {
  if (shadow) font.drawCentred(c, cx + 1, cy + 1, text, kShadowInk, 0.35);
  font.drawCentred(c, cx, cy, text, colour);
}

// A small square divided into n x n cells.
void PaintGridIcon(Canvas* c, double left, double top, double size, int n, const Color& colour) {
  const Distance square = RoundedRect(left, top, left + size, top + size, 3);
  c->fillShape(Outline(square, 1.6), Solid(colour));
  // Starts at 1 because the outline already forms the outer lines: n = 3 with size 28 gives two
  // lines each way, 9.33 and 18.67 from the edge.
  for (int i = 1; i < n; ++i) {
    const double at = left + size * i / n;
    c->fillShape(Capsule(at, top + 1, at, top + size - 1, 0.45), Solid(colour), 0.9);
    c->fillShape(Capsule(left + 1, top + i * size / n, left + size - 1, top + i * size / n, 0.45), Solid(colour), 0.9);
  }
}

// A small clock face.
void PaintClockIcon(Canvas* c, double cx, double cy, double r, const Color& colour) {
  c->fillShape(Outline(Circle(cx, cy, r), 2.0), Solid(colour));
  c->fillShape(Capsule(cx, cy - r - 3, cx, cy - r + 1, 1.6), Solid(colour));
  c->fillShape(Capsule(cx, cy, cx, cy - r * 0.6, 1.2), Solid(colour));
  c->fillShape(Capsule(cx, cy, cx + r * 0.5, cy, 1.2), Solid(colour));
  c->fillShape(Circle(cx, cy, 1.8), Solid(colour));
}

// A round-headed figure standing at x = 55, with the shirt in the given
// colour; the arms are left to the caller.
void PaintPerson(Canvas* c, const Color& shirt) {
  // The coordinates are fixed for the figure canvas, with the feet near its bottom at 150. The
  // order matters: the shirt hides the tops of the legs and the base of the neck, and the face
  // comes after the head.
  const Color trousers = Hex(0x3B4A63);
  c->fillShape(Ellipse(55, 144, 30, 4), Solid(kShadowInk), 0.15);
  c->fillShape(Capsule(46, 124, 45, 140, 5.5), Solid(trousers));
  c->fillShape(Capsule(64, 124, 65, 140, 5.5), Solid(trousers));
  c->fillShape(Capsule(55, 60, 55, 74, 6), Solid(kSkin));
  c->fillShape(RoundedRect(33, 70, 77, 130, 14), VerticalGradient(70, 130, shirt, Mix(shirt, Hex(0x000000), 0.25)));
  const Distance head = Circle(55, 43, 22);
  c->fillShape(head, Solid(kSkin));
  // The hair is a slightly larger disc, one pixel higher than the head and cut off at y = 35, so
  // it covers y = 18.5 to 35.
  c->fillShape(Intersect(Circle(55, 42, 23.5), Above(35)), Solid(Hex(0x5A3A22)));
  c->fillShape(Outline(head, 1.3), Solid(kSkinLine), 0.8);
  c->fillShape(Circle(47, 45, 2.3), Solid(kInk));
  c->fillShape(Circle(63, 45, 2.3), Solid(kInk));
  c->fillShape(Circle(43, 52, 3.5), Solid(Hex(0xFF9C8A)), 0.35);
  c->fillShape(Circle(67, 52, 3.5), Solid(Hex(0xFF9C8A)), 0.35);
  // The smile: the lower part of a thin ring.
  const Distance ring = [](double x, double y) { return std::fabs(std::hypot(x - 55, y - 46) - 9) - 0.9; };
  // 51.5 - y is negative below y = 51.5, so of the ring around (55, 46) only the arc down to 46 +
  // 9.9 = 55.9 remains.
  c->fillShape(Intersect(ring, [](double, double y) { return 51.5 - y; }), Solid(kInk));
}

// Bends at (x1, y1) between the shoulder (x0, y0) and the hand (x2, y2). The round capsule ends
// close the joint, and the hand comes last to cover the sleeve's end.
void PaintArm(Canvas* c, double x0, double y0, double x1, double y1, double x2, double y2, const Color& shirt) {
  c->fillShape(Capsule(x0, y0, x1, y1, 6), Solid(shirt));
  c->fillShape(Capsule(x1, y1, x2, y2, 5.5), Solid(shirt));
  c->fillShape(Circle(x2, y2, 5.5), Solid(kSkin));
  c->fillShape(Outline(Circle(x2, y2, 5.5), 1.0), Solid(kSkinLine), 0.6);
}

// Three lines of text centred in a bubble.
void PaintBubbleText(Canvas* c, double cx, double top, const std::string (&lines)[3]) {
  const TextPainter font(14, false);
  for (int i = 0; i < 3; ++i) font.drawCentred(c, cx, top + 10 + 24 * i, lines[i], kInk);
}

void PaintBubble(Canvas* c, const Distance& shape) {
  c->shadow(shape, kShadowInk, 0.12, 5);
  c->fillShape(shape, Solid(kWhite), 0.96);
  c->fillShape(Outline(shape, 1.3), Solid(Hex(0x9DB3CC)));
}

}  // namespace

Canvas Background() {
  Canvas c(kScreenWidth, kScreenHeight);
  c.fill(VerticalGradient(0, kScreenHeight, Hex(0xE4EEF9), Hex(0xFAFCFF)));
  c.fillShape(Circle(575, 20, 130), Solid(Hex(0xCFE2F6)), 0.5);
  c.fillShape(Circle(20, 440, 120), Solid(Hex(0xDDEFE3)), 0.55);
  // Faint lines between the board's cells.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // One test for both directions blends a crossing pixel once; separate passes would darken it
      // twice. Row and column 0 are left out, so no line runs along the screen's edge.
      if ((x % kCell == 0 && x > 0) || (y % kCell == 0 && y > 0)) c.blend(x, y, Hex(0xB9CCE0), 0.35);
    }
  }
  const TextPainter title(22, true);
  const double cx = 525, cy = 26;
  title.drawCentred(&c, cx + 1, cy + 1, "Kelvaro?", kWhite, 0.9);
  title.drawCentred(&c, cx, cy, "Kelvaro?", Hex(0x3A5A86), 0.85);
  return c;
}

Canvas CellFrame() {
  Canvas c(kCell, kCell, Color{});  // pure black: the colour key
  const Distance outer = RoundedRect(0, 0, kCell, kCell, 7);
  // Hard fills, because an edge blended with the black would differ from the colour key and show
  // as a dark fringe. The ring is five pixels wide; the corners outside it and the 40 x 40 inside
  // stay black.
  c.fillShapeHard(Subtract(outer, RoundedRect(5, 5, kCell - 5, kCell - 5, 3)),
                  VerticalGradient(0, kCell, Hex(0xFF5A3C), Hex(0xFFB21E)));
  c.fillShapeHard(Subtract(RoundedRect(4, 4, kCell - 4, kCell - 4, 3.5), RoundedRect(5, 5, kCell - 5, kCell - 5, 3)),
                  Solid(Hex(0xFFE6A8)));
  return c;
}

Canvas NumberCell(int number) {
  Canvas c(kCell, kCell, Hex(0xE6EEF8));
  const Distance card = RoundedRect(3, 3, kCell - 3, kCell - 3, 8);
  c.shadow(RoundedRect(3, 4, kCell - 3, kCell - 2, 8), Hex(0x33475F), 0.25, 3);
  c.fillShape(card, VerticalGradient(3, kCell - 3, kWhite, Hex(0xE0EAF6)));
  c.fillShape(Outline(card, 1.2), Solid(Hex(0x8EA8C6)));
  const TextPainter font(30, true);
  font.drawCentred(&c, kCell / 2.0, kCell / 2.0 + 0.5, std::to_string(number), Hex(0x1E3A66));
  return c;
}

Canvas MenuButtonPicture(const Canvas& background, MenuButton which, bool highlighted) {
  const bool ordering = which == MenuButton::Ordering;
  // The crop has to come from where the game shows the button, since the rounded corners and the
  // shadow blend into these pixels.
  Canvas c = background.crop(kMenuButtonX, ordering ? kOrderingButtonY : kMemoryButtonY, kButtonWidth, kButtonHeight);
  PaintButtonBody(&c, highlighted ? kHoverColours : ordering ? kOrderingColours : kMemoryColours, highlighted);
  const TextPainter font(22, true);
  const double cy = (kButtonHeight - 3) / 2.0;
  PaintLabel(&c, font, kButtonWidth / 2.0, cy, ordering ? "判別テスト" : "記憶テスト", kWhite, true);
  if (highlighted) {
    const double x = kButtonWidth - 24;
    c.fillShape(ConvexPolygon({{x, cy - 6}, {x + 9, cy}, {x, cy + 6}}), Solid(kWhite));
  }
  return c;
}

Canvas GridChoice(const Canvas& background, int n, int top, bool highlighted) {
  // top picks the piece of background, so it must be the row at which the picture is shown.
  Canvas c = background.crop(kMenuButtonX, top, kButtonWidth, kButtonHeight);
  const ButtonColours& colours = highlighted ? kHoverColours : kOrderingColours;
  if (highlighted) {
    PaintButtonBody(&c, colours, true);
  } else {
    PaintChoiceCard(&c, colours);
  }
  const Color ink = highlighted ? kWhite : Hex(0x24487F);
  PaintGridIcon(&c, 18, 9.5, 28, n, ink);
  const TextPainter font(22, true);
  const std::string label = std::to_string(n) + "×" + std::to_string(n);
  // The label sits 18 pixels right of the middle, at x = 118, to clear the icon, which ends at 18
  // + 28 = 46.
  PaintLabel(&c, font, kButtonWidth / 2.0 + 18, (kButtonHeight - 3) / 2.0, label, ink, highlighted);
  return c;
}

Canvas TimeChoice(const Canvas& background, int seconds, int top, bool highlighted) {
  Canvas c = background.crop(kMenuButtonX, top, kTimeChoiceWidth, kButtonHeight);
  const ButtonColours& colours = highlighted ? kHoverColours : kTimeColours;
  if (highlighted) {
    PaintButtonBody(&c, colours, true);
  } else {
    PaintChoiceCard(&c, colours);
  }
  const Color ink = highlighted ? kWhite : Hex(0x15595C);
  PaintClockIcon(&c, 31, 24.5, 12, ink);
  const TextPainter font(22, true);
  PaintLabel(&c, font, kTimeChoiceWidth / 2.0 + 14, (kButtonHeight - 3) / 2.0, std::to_string(seconds) + "秒", ink,
             highlighted);
  return c;
}

Canvas Figure(const Canvas& background, MenuButton which) {
  const bool ordering = which == MenuButton::Ordering;
  Canvas c = background.crop(kFigureX, ordering ? kOrderingButtonY : kMemoryButtonY, kFigureWidth, kFigureHeight);
  const Color shirt = ordering ? kOrderingColours.top : kMemoryColours.top;
  PaintPerson(&c, shirt);
  PaintArm(&c, 37, 80, 30, 100, 25, 116, shirt);
  if (ordering) {
    // A speech bubble, and a stopwatch held out in front.
    PaintArm(&c, 73, 80, 84, 92, 92, 100, shirt);
    const double wx = 101, wy = 103, r = 12;
    // The stopwatch overlaps the hand at (92, 100), so it follows the arm; its knob comes before
    // the face, which hides the knob's base.
    c.fillShape(Capsule(wx, wy - r - 4, wx, wy - r, 2.6), Solid(Hex(0x2D3E55)));
    c.fillShape(Circle(wx, wy, r), Solid(kWhite));
    c.fillShape(Outline(Circle(wx, wy, r), 2.4), Solid(Hex(0x2D3E55)));
    c.fillShape(Capsule(wx, wy, wx + 5, wy - 6, 1.2), Solid(Hex(0xE2483A)));
    c.fillShape(Circle(wx, wy, 1.8), Solid(Hex(0x2D3E55)));
    // Joining the tail to the bubble first gives one outline without a seam where they meet. The
    // tip at (86, 38) points to the head, whose right edge is at x = 77.
    const Distance bubble = Union(RoundedRect(112, 10, 246, 92, 14), ConvexPolygon({{114, 32}, {114, 50}, {86, 38}}));
    PaintBubble(&c, bubble);
    const std::string lines[3] = {"1から15まで", "順番にクリック!", "タイムを計ります"};
    PaintBubbleText(&c, 179, 14, lines);
  } else {
    // Thinking, hand at the chin, with a thought bubble.
    PaintArm(&c, 73, 80, 86, 92, 68, 68, shirt);
    // The small discs lie apart from the bubble (the larger spans x = 94 to 106, the bubble starts
    // at 112), so each gets its own closed outline from the one PaintBubble call.
    const Distance bubble = Union(RoundedRect(112, 10, 246, 92, 18), Union(Circle(100, 50, 6), Circle(88, 34, 3.5)));
    PaintBubble(&c, bubble);
    const std::string lines[3] = {"表示された数字を", "おぼえておいて", "小さい順にクリック"};
    PaintBubbleText(&c, 179, 14, lines);
  }
  return c;
}

}  // namespace gamedata
