// What the session needs from a connection: whole messages in order, reliably, and word of the
// connection's start and end. ENet provides it between machines, an in-memory pair in tests.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorlix::net {

struct TransportEvent {
  // Heard: the other end sent something of the connection's own (an acknowledgement, a resend)
  // but no whole message; it is still there.
  enum class Kind { Connected, Received, Heard, Closed };
  Kind kind = Kind::Received;
  std::vector<uint8_t> bytes;  // Received
  std::string who;             // Connected: the other end's address, for messages
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual void Send(const std::vector<uint8_t>& bytes) = 0;
  // The next event, without waiting; nothing when there is none.
  virtual std::optional<TransportEvent> Poll() = 0;
  // Ends the connection once what was sent has gone out. A listening end may accept another.
  virtual void Close() = 0;
};

// Two connected ends in one process: what one sends the other polls, in order.
class MemoryLink {
 public:
  MemoryLink();
  Transport& a() { return *a_; }
  Transport& b() { return *b_; }

 private:
  struct Queues {
    std::deque<TransportEvent> toA, toB;
  };
  class End : public Transport {
   public:
    End(std::shared_ptr<Queues> q, bool isA) : q_(std::move(q)), isA_(isA) {}
    void Send(const std::vector<uint8_t>& bytes) override;
    std::optional<TransportEvent> Poll() override;
    void Close() override;

   private:
    std::deque<TransportEvent>& in() { return isA_ ? q_->toA : q_->toB; }
    std::deque<TransportEvent>& out() { return isA_ ? q_->toB : q_->toA; }
    std::shared_ptr<Queues> q_;
    bool isA_;
    bool open_ = true;
  };
  std::unique_ptr<End> a_, b_;
};

}  // namespace vorlix::net
