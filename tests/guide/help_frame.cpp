// vorlix-help-frame OUT.bmp PAGE [pads]: the help's page PAGE (0 VORLIX, 1 WALL, 2 BINGO) over the
// title and menu as they stand 200 ms after the start, with the default keys' US labels: for a
// reader to look at, and for the tests that find the help's pictures in it.
#include <cstdio>
#include <string>

#include "bmp.h"
#include "help.h"
#include "input_seam.h"

int main(int argc, char** argv) {
  using namespace vorlix;
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: vorlix-help-frame OUT.bmp PAGE [pads]\n");
    return 2;
  }
  Game g;
  input::InputSeam seam(g);
  seam.Start(1);
  seam.AdvanceTo(200);
  guide::Scene scene = guide::SceneOf(g);
  const settings::Bindings keys = settings::DefaultBindings();
  for (int a = 0; a < settings::kActionCount; ++a) scene.labels[static_cast<size_t>(a)] = std::string(settings::NameOfPlace(keys[static_cast<size_t>(a)]));
  scene.controls = true;
  scene.pads = argc == 4;
  guide::Help help;
  help.Open(static_cast<int16_t>(std::stoi(argv[2])));
  Surface frame;
  g.win.Compose(frame);
  help.Draw(frame, *g.text, work(g).surface, scene);
  return WriteBmp24(frame, argv[1]) ? 0 : 1;
}
