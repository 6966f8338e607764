// vorlix-server: the meeting server. Stops on SIGINT or SIGTERM.
#include <csignal>
#include <iostream>

#include "meet_server.h"

namespace {
std::atomic<bool> stopping{false};
void Stop(int) { stopping = true; }
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vorlix::server::ServerOptions o;
  std::string problem;
  if (!vorlix::server::ParseServerOptions(args, o, problem)) {
    std::cerr << "vorlix-server: " << problem << "\ntry 'vorlix-server --help'\n";
    return 2;
  }
  if (o.help) {
    std::cout << vorlix::server::ServerUsage();
    return 0;
  }
  struct sigaction a {};
  a.sa_handler = Stop;
  sigaction(SIGINT, &a, nullptr);
  sigaction(SIGTERM, &a, nullptr);
  return vorlix::server::RunServer(o, std::cout, stopping);
}
