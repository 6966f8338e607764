// vorlix-fuzz-meet-replay: runs every file of the meeting server's fuzz corpus through a room
// table and checks that each is taken as promised.
#include "corpus_replay.h"
#include "meet_input.h"

int main(int argc, char** argv) {
  return vorlix::fuzz::ReplayCorpus(argc, argv, "vorlix-fuzz-meet-replay", vorlix::fuzz::JudgeMeetInput);
}
