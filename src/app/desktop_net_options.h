// The desktop program's network options: --host [PORT], --join HOST[:PORT], --online [SERVER[:PORT]],
// --room CODE, --watch CODE, --delay MS, --side, --lockstep.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorlix {

struct NetOptions {
  enum class Mode { Local, Host, Join, Online };
  Mode mode = Mode::Local;
  uint16_t port = 47731;
  std::string host;  // Join: the name or address, without brackets
  int delay = 0;  // 100 under --lockstep unless given
  bool delayGiven = false;
  bool lockstep = false;  // Host: wait for the peer's keys instead of playing ahead and correcting
  bool rightSide = false;  // Host: this machine plays the right well
  bool sideGiven = false;
  // Online: the meeting server, and the room to join (none: create one, and host its game).
  std::string server = "localhost";
  uint16_t serverPort = 47732;
  std::string serverGiven;  // SERVER[:PORT] as the command line gave it, "" when it gave none
  std::string room;
  uint64_t roomCode = 0;
  bool watch = false;  // the room's game is only watched
  bool hosting() const { return mode == Mode::Host || (mode == Mode::Online && room.empty()); }
};

// Takes the network option at args[i] (and its value, moving i on). False when args[i] is no
// network option; true otherwise, with `problem` set when it is malformed.
bool ParseNetOption(const std::vector<std::string>& args, size_t& i, NetOptions& o, std::string& problem);
// Takes SERVER[:PORT] (an IPv6 address in brackets) as the meeting server, its port 47732 unless
// written. False with `problem` when it is malformed.
bool SetServer(const std::string& text, NetOptions& o, std::string& problem);
// After all arguments: options that make sense only together. Empty when all is well.
std::string CheckNetOptions(const NetOptions& o);
// The lines of the usage text for the network options.
std::string NetUsage();

}  // namespace vorlix
