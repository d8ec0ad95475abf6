// Writes the game's pictures and sounds under the directory given on the
// command line, in the layout the game reads relative to the folder beside
// them ("pic/", "pic/menu/", "number/", "sound/").  The output depends only
// on this program and the font, so every run writes the same files.
#include <cstdio>
#include <filesystem>
#include <string>

#include "media_files.h"
#include "pictures.h"
#include "sounds.h"
#include "text_painter.h"

namespace {

using namespace gamedata;

bool g_failed = false;

void Save(const std::string& path, const Canvas& canvas) {
  if (!WriteBmp(path, canvas)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    g_failed = true;
  }
}

void Save(const std::string& path, const std::vector<double>& samples) {
  if (!WriteWav(path, samples, kSoundRate)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    g_failed = true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  if (!TextPainter(16, false).ok()) {
    std::fprintf(stderr, "the Japanese face for the labels cannot be opened\n");
    return 1;
  }
  const std::string root = argv[1];
  std::error_code ec;
  for (const char* dir : {"/pic/menu", "/number", "/sound"}) std::filesystem::create_directories(root + dir, ec);

  const Canvas background = Background();
  Save(root + "/pic/background.bmp", background);
  Save(root + "/pic/waku.bmp", CellFrame());
  for (int n = 0; n <= 16; ++n) Save(root + "/number/" + std::to_string(n) + ".bmp", NumberCell(n));

  const std::string menu = root + "/pic/menu/";
  for (bool lit : {false, true}) {
    Save(menu + (lit ? "hanbetuc.bmp" : "hanbetu.bmp"), MenuButtonPicture(background, MenuButton::Ordering, lit));
    Save(menu + (lit ? "kiokuc.bmp" : "kioku.bmp"), MenuButtonPicture(background, MenuButton::Memory, lit));
    for (int i = 1; i <= 3; ++i) {
      const int top = 100 * i;
      Save(menu + (lit ? "c" : "m") + std::to_string(3 * i) + ".bmp", GridChoice(background, 3 * i, top, lit));
      Save(menu + (lit ? "sc" : "sb") + std::to_string(i) + ".bmp", TimeChoice(background, i, top, lit));
    }
  }
  Save(menu + "man1.bmp", Figure(background, MenuButton::Ordering));
  Save(menu + "man2.bmp", Figure(background, MenuButton::Memory));

  const std::string sound = root + "/sound/";
  Save(sound + "se0.wav", TickSound());
  Save(sound + "se1.wav", WrongSound());
  Save(sound + "se2.wav", ClearedSound());
  Save(sound + "se3.wav", EndSound());
  return g_failed ? 1 : 0;
}
