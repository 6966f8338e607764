// The online door: opening the link, the game's ENet on loopback through it, and the words for
// the player.
#include "desktop_online.h"

#include <cstdio>

#include "room_code.h"

namespace vorlix {

std::unique_ptr<OnlineDoor> OnlineDoor::Open(const NetOptions& o, std::string& error) {
  using Ask = meet::Rendezvous::Ask;
  auto link = online::OnlineLink::Open(o.server, o.serverPort, o.room.empty() ? Ask::Create : Ask::Join, o.roomCode, {},
                                       error);
  if (!link) return nullptr;
  return std::unique_ptr<OnlineDoor>(new OnlineDoor(o, std::move(link)));
}

std::unique_ptr<net::EnetTransport> OnlineDoor::Transport(std::string& error) {
  if (!o_.hosting()) return net::EnetTransport::Connect("127.0.0.1", link_->loopbackPort(), error);
  auto t = net::EnetTransport::Listen(0, error, "127.0.0.1");
  if (t) link_->SetGamePort(t->port());
  return t;
}

void OnlineDoor::Pump(int64_t now) {
  lastPump_ = now;
  link_->Pump(now);
  const meet::Rendezvous& m = link_->meeting();
  if (!toldCode_ && m.haveCode() && o_.hosting()) {
    toldCode_ = true;
    const std::string code = meet::CodeText(m.code());
    std::fprintf(stderr, "vorlix: room %s is open; the other player starts: vorlix --online %s:%u --room %s\n",
                 code.c_str(), o_.server.c_str(), o_.serverPort, code.c_str());
  }
}

bool OnlineDoor::Failed(std::string& why) const {
  if (link_->meeting().phase() != meet::Rendezvous::Phase::Failed) return false;
  why = link_->meeting().failure();
  return true;
}

std::string OnlineDoor::Caption(const std::string& session, bool waiting) const {
  const meet::Rendezvous& m = link_->meeting();
  if (waiting || !m.ready()) return m.Status();
  const char* way = m.phase() == meet::Rendezvous::Phase::Direct ? "direct" : "through the server's relay";
  return session.empty() ? way : session + " (" + way + ")";
}

OnlineDoor::~OnlineDoor() {
  link_->Pump(lastPump_);
  link_->Leave();
}

}  // namespace vorlix
