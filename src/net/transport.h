// What the session needs from a connection: whole messages in order, reliably (and, for what may be
// lost, without waiting for anything lost before), and word of the
// connection's start and end (with the reason the other end gave, if any), and of callers turned
// away. ENet provides it between machines, an in-memory pair in tests.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorlix::net {

// Why an end closed the connection, as the other end hears it.
enum class CloseReason : uint32_t { None = 0, Busy = 1 };

struct TransportEvent {
  // Heard: the other end sent something of the connection's own (an acknowledgement, a resend)
  // but no whole message; it is still there. TurnedAway: a second caller was told that a game is
  // already running and dropped (listening ends only).
  enum class Kind { Connected, Received, Heard, Closed, TurnedAway };
  Kind kind = Kind::Received;
  std::vector<uint8_t> bytes;  // Received
  std::string who;             // Connected, TurnedAway: the other end's address, for messages
  CloseReason reason = CloseReason::None;  // Closed
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual void Send(const std::vector<uint8_t>& bytes) = 0;
  // Sends on a channel that may lose, repeat or reorder what it carries, and never holds one
  // message back for another; by default the reliable one.
  virtual void SendUnreliable(const std::vector<uint8_t>& bytes) { Send(bytes); }
  // The next event, without waiting; nothing when there is none.
  virtual std::optional<TransportEvent> Poll() = 0;
  // Ends the connection once what was sent has gone out, telling the other end why. A listening
  // end may accept another.
  virtual void Close(CloseReason why = CloseReason::None) = 0;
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
    void Close(CloseReason why) override;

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
