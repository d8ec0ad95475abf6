// Text drawn into a canvas with the engine's Japanese face through the
// platform font module: 17-level grey glyphs blended as coverage.
#pragma once

#include <memory>
#include <string>

#include "canvas.h"
#include "platform/font.h"

namespace gamedata {

class TextPainter {
 public:
  // A face of the given cell height; `bold` doubles each glyph one pixel.
  TextPainter(int cellHeight, bool bold);
  ~TextPainter();
  // False when the face cannot be opened; such a painter draws nothing.
  bool ok() const { return font_ != nullptr; }

  // Advance of a UTF-8 text.
  int measure(const std::string& utf8) const;
  int cellHeight() const;
  // Draws with the cell's top-left at (x, y).
  void draw(Canvas* canvas, double x, double y, const std::string& utf8, const Color& color,
            double opacity = 1.0) const;
  // Draws centred on (cx, cy).
  void drawCentred(Canvas* canvas, double cx, double cy, const std::string& utf8, const Color& color,
                   double opacity = 1.0) const;

 private:
  std::unique_ptr<platform::gdi::Font> font_;
};

}  // namespace gamedata
