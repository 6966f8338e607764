// vorlix-controls-frame OUT.bmp LABEL x10: the controls screen as it opens, with the ten actions'
// keys labelled as given, over a black frame. The window tests compare the labels a real layout gives
// with these.
#include <cstdio>
#include <string>

#include "bmp.h"
#include "controls_screen.h"
#include "game.h"

int main(int argc, char** argv) {
  using namespace vorlix;
  if (argc != 2 + settings::kActionCount) {
    std::fprintf(stderr, "usage: vorlix-controls-frame OUT.bmp LABEL x%d\n", settings::kActionCount);
    return 2;
  }
  Game g;
  const settings::Bindings keys = settings::DefaultBindings();
  const controls::LabelOf label = [&](int16_t place) {
    for (int a = 0; a < settings::kActionCount; ++a)
      if (keys[a] == place) return std::string(argv[2 + a]);
    return std::string("?");
  };
  controls::ControlsScreen screen;
  screen.Open(keys);
  Surface frame(Window::kClientWidth, Window::kClientHeight, 0);
  screen.Draw(frame, *g.text, label);
  return WriteBmp24(frame, argv[1]) ? 0 : 1;
}
