// The in-memory connection: two queues, each end's Connected first.
#include "transport.h"

namespace vorlix::net {

// Each end's inbox starts with a Connected event naming the other end, so the first Poll on either
// side reports the connection.
MemoryLink::MemoryLink() {
  auto q = std::make_shared<Queues>();
  q->toA.push_back({TransportEvent::Kind::Connected, {}, "memory:b"});
  q->toB.push_back({TransportEvent::Kind::Connected, {}, "memory:a"});
  a_ = std::make_unique<End>(q, true);
  b_ = std::make_unique<End>(q, false);
}

void MemoryLink::End::Send(const std::vector<uint8_t>& bytes) {
  // A closed end drops sends silently.
  if (open_) out().push_back({TransportEvent::Kind::Received, bytes, {}});
}

std::optional<TransportEvent> MemoryLink::End::Poll() {
  if (in().empty()) return std::nullopt;
  TransportEvent e = std::move(in().front());
  in().pop_front();
  // A Closed from the other end shuts this one too, so its later Send and Close do nothing.
  if (e.kind == TransportEvent::Kind::Closed) open_ = false;
  return e;
}

void MemoryLink::End::Close(CloseReason why) {
  if (!open_) return;
  open_ = false;
  out().push_back({TransportEvent::Kind::Closed, {}, {}, why});
}

}  // namespace vorlix::net
