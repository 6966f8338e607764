// A line between two sessions in one process, on the test's clock: every message takes the line's
// delay plus a drawn jitter; on the channel that may lose, a share is lost and later ones overtake
// earlier ones; the reliable channel is late too but loses and reorders nothing. Seeded, so a
// failing run repeats.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "transport.h"

namespace vorlix::net::testing {

struct LineShape {
  int32_t delay = 0;       // ms each way
  int32_t jitter = 0;      // ms drawn uniformly on top, per message
  int32_t lossPercent = 0; // of the messages on the channel that may lose
  uint32_t seed = 1;
};

class Line {
 public:
  explicit Line(LineShape shape) : shape_(shape), random_(shape.seed) {
    ends_[0] = std::make_unique<End>(*this, 0);
    ends_[1] = std::make_unique<End>(*this, 1);
    for (int to = 0; to < 2; ++to) queue_[to].push_back({0, order_++, {TransportEvent::Kind::Connected, {}, to ? "line:a" : "line:b"}});
  }
  Transport& a() { return *ends_[0]; }
  Transport& b() { return *ends_[1]; }
  void SetNow(int64_t now) { now_ = now; }
  // While cut, everything sent on the channel that may lose is lost.
  bool cut = false;
  int64_t lost() const { return lost_; }

 private:
  struct Pending {
    int64_t due;
    uint64_t order;
    TransportEvent event;
  };
  class End : public Transport {
   public:
    End(Line& line, int side) : line_(line), side_(side) {}
    void Send(const std::vector<uint8_t>& bytes) override { line_.Carry(side_, bytes, true); }
    void SendUnreliable(const std::vector<uint8_t>& bytes) override { line_.Carry(side_, bytes, false); }
    std::optional<TransportEvent> Poll() override { return line_.Take(side_); }
    void Close(CloseReason why) override { line_.CloseFrom(side_, why); }

   private:
    Line& line_;
    int side_;
  };
  int64_t Due() {
    std::uniform_int_distribution<int32_t> j(0, shape_.jitter);
    return now_ + shape_.delay + j(random_);
  }
  void Carry(int from, const std::vector<uint8_t>& bytes, bool reliable) {
    if (closed_[from]) return;
    const int to = 1 - from;
    int64_t due = Due();
    if (reliable) {
      due = std::max(due, lastReliable_[to]);
      lastReliable_[to] = due;
    } else {
      std::uniform_int_distribution<int32_t> p(0, 99);
      if (cut || p(random_) < shape_.lossPercent) {
        ++lost_;
        return;
      }
    }
    queue_[to].push_back({due, order_++, {TransportEvent::Kind::Received, bytes, {}}});
  }
  void CloseFrom(int from, CloseReason why) {
    if (closed_[from]) return;
    closed_[from] = true;
    const int to = 1 - from;
    const int64_t due = std::max(Due(), lastReliable_[to]);
    queue_[to].push_back({due, order_++, {TransportEvent::Kind::Closed, {}, {}, why}});
  }
  std::optional<TransportEvent> Take(int to) {
    auto& q = queue_[to];
    auto best = q.end();
    for (auto i = q.begin(); i != q.end(); ++i)
      if (i->due <= now_ && (best == q.end() || i->due < best->due || (i->due == best->due && i->order < best->order))) best = i;
    if (best == q.end()) return std::nullopt;
    TransportEvent e = std::move(best->event);
    q.erase(best);
    if (e.kind == TransportEvent::Kind::Closed) closed_[to] = true;
    return e;
  }

  LineShape shape_;
  std::mt19937 random_;
  std::unique_ptr<End> ends_[2];
  std::deque<Pending> queue_[2];
  int64_t lastReliable_[2] = {0, 0};
  bool closed_[2] = {false, false};
  uint64_t order_ = 0;
  int64_t now_ = 0;
  int64_t lost_ = 0;
};

}  // namespace vorlix::net::testing
