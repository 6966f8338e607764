// The meeting server's program around its room table: the command line, the socket, the clock,
// the log, and a stop on SIGINT or SIGTERM.
//
//   ServerOptions o;
//   if (!ParseServerOptions(args, o, problem)) ...
//   return RunServer(o, std::cout, stop);   // until `stop` is set
//
// Rules: the log is one line per room event on `log`, flushed at once (a service's journal reads
// it); the room table's clock is the monotonic clock in ms.
#pragma once
#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "room_table.h"

namespace vorlix::server {

struct ServerOptions {
  uint16_t port = 47732;
  std::string bind;  // empty: every IPv4 address
  meet::Limits limits;
  bool help = false;
};

// False with `problem` set when an option is unknown or its value bad.
bool ParseServerOptions(const std::vector<std::string>& args, ServerOptions& o, std::string& problem);
std::string ServerUsage();
// Serves until `stop` is set; returns the exit status (1 when the port cannot be had).
int RunServer(const ServerOptions& o, std::ostream& log, const std::atomic<bool>& stop);

}  // namespace vorlix::server
