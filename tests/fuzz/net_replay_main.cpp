// vorlix-fuzz-net-replay: runs every file of the network fuzz corpus through the host session and
// checks that each is taken as promised.
#include "corpus_replay.h"
#include "net_input.h"

int main(int argc, char** argv) {
  return vorlix::fuzz::ReplayCorpus(argc, argv, "vorlix-fuzz-net-replay", vorlix::fuzz::JudgeNetInput);
}
