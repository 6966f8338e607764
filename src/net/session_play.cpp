// The session's rules of play: the peer's keys, horizons and hashes checked against the game, this
// side's keys sent, and the hashes of both games compared once a second.
#include "session.h"

#include <algorithm>

#include "state_hash.h"

namespace vorlix::net {

void Session::Install(std::unique_ptr<Scheduler> play) {
  play_ = std::move(play);
  play_->onSecond = [this](int64_t second) {
    if (onSecond) onSecond(second);
    // A game alone has nothing to compare with.
    if (phase_ != Phase::Playing) return;
    const auto parts = HashGame(g_).parts;
    mine_[second] = parts;
    if (connected_) SendNow(Hash{static_cast<uint32_t>(second), parts});
    CompareHashes();
  };
}

void Session::CompareHashes() {
  while (!mine_.empty() && !theirs_.empty()) {
    const auto m = mine_.begin();
    const auto t = theirs_.begin();
    if (m->first < t->first) {
      mine_.erase(m);
    } else if (t->first < m->first) {
      theirs_.erase(t);
    } else {
      if (m->second == t->second && apartAt_ < 0) lastAgreed_ = m->first;
      if (m->second != t->second && apartAt_ < 0) {
        apartAt_ = m->first;
        apartParts_ = DifferingParts(m->second, t->second);
        log_ << "vorlix: the two games went apart at " << apartAt_ << " ms; they differ in: " << apartParts_ << '\n';
        play_->Stop();
        phase_ = Phase::Apart;
        t_->Close();
        connected_ = false;
      }
      mine_.erase(m);
      theirs_.erase(t);
    }
  }
  // Ours wait for the peer's only as long as it could still send them.
  while (mine_.size() > kMaxUnansweredHashes) mine_.erase(mine_.begin());
}

void Session::HandlePlay(const Message& m, int64_t now) {
  Scheduler& ls = *play_;
  const auto late = [&](int64_t time, const char* what) {
    return std::string(what) + " at " + std::to_string(time) + " ms, before the " + std::to_string(ls.peerHorizon()) +
           " ms it had already reached";
  };
  const auto early = [&](int64_t time, const char* what) {
    return std::string(what) + " at " + std::to_string(time) + " ms, too far ahead of this game's " +
           std::to_string(ls.clock()) + " ms";
  };
  // Only its keys show that the peer plays; pings and hashes only keep the line alive.
  if (std::holds_alternative<Inputs>(m)) lastKeys_ = now;
  if (const auto* in = std::get_if<Inputs>(&m)) {
    if (in->ack > unackedFirst_ + unacked_.size())
      return Refuse("an acknowledgement of " + std::to_string(in->ack) + " keys, more than the " +
                    std::to_string(unackedFirst_ + unacked_.size()) + " sent");
    if (in->first > peerHave_)
      return Refuse("key number " + std::to_string(in->first) + " while key number " + std::to_string(peerHave_) +
                    " had not come");
    if (Future(in->clock)) return Refuse(early(in->clock, "a clock"));
    for (size_t i = peerHave_ - in->first; i < in->keys.size(); ++i) {
      const auto& k = in->keys[i];
      if (k.time < ls.peerHorizon() || k.time < lastPeerKey_) return Refuse(late(k.time, "a key"));
      if (Future(k.time)) return Refuse(early(k.time, "a key"));
      lastPeerKey_ = k.time;
      ++peerHave_;
      ls.Peer(k);
    }
    // An older datagram overtaken by a newer one says less than what is known: its horizon and
    // acknowledgement are passed over, never held against the peer.
    if (in->horizon > ls.peerHorizon()) {
      if (Future(in->horizon)) return Refuse(early(in->horizon, "a horizon"));
      ls.PeerHorizon(in->horizon);
    }
    while (unackedFirst_ < in->ack) {
      unacked_.pop_front();
      ++unackedFirst_;
    }
    peerTime_ = std::max<int64_t>(peerTime_, in->clock);
    seenLeast_ = std::min<int64_t>(seenLeast_ == kNoSeen ? INT64_MAX : seenLeast_, ls.clock() - in->clock);
    if (in->seen != kNoSeen) peerSeen_ = in->seen;
    TakeLineFigures(*in, now);
  } else if (const auto* hash = std::get_if<Hash>(&m)) {
    if (hash->time % 1000 != 0 || hash->time == 0) return Refuse("a hash for " + std::to_string(hash->time) + " ms, not a whole second");
    if (hash->time <= lastPeerHash_) return Refuse(late(hash->time, "a hash"));
    if (Future(hash->time)) return Refuse(early(hash->time, "a hash"));
    lastPeerHash_ = hash->time;
    peerTime_ = std::max<int64_t>(peerTime_, hash->time);
    theirs_[hash->time] = hash->parts;
    if (theirs_.size() > kMaxUnansweredHashes + 8) return Refuse("hashes far ahead of this game");
    CompareHashes();
  } else if (const auto* ping = std::get_if<Ping>(&m)) {
    SendNow(Pong{ping->stamp});
  } else if (const auto* pong = std::get_if<Pong>(&m)) {
    TakePong(*pong, now);
  } else if (std::holds_alternative<Hello>(m)) {
    return Refuse("a second greeting");
  } else if (std::holds_alternative<Start>(m)) {
    return Refuse("a second start");
  } else {
    return Refuse("a game to take up while one is under way");
  }
}

void Session::SendInputs(int64_t now) {
  lastSent_ = now;
  Inputs in;
  in.clock = static_cast<uint32_t>(play_->clock());
  in.ack = peerHave_;
  in.first = unackedFirst_;
  in.seen = static_cast<int32_t>(seenReported_);
  const size_t n = std::min(unacked_.size(), kMaxInputKeys);
  in.keys.assign(unacked_.begin(), unacked_.begin() + static_cast<std::ptrdiff_t>(n));
  // With more keys waiting than one datagram holds, the promise stops at the first left out.
  in.horizon = static_cast<uint32_t>(n < unacked_.size() ? unacked_[n].time : play_->localHorizon());
  in.number = inputsSent_++;
  if (echoAt_ >= 0) {
    in.echo = echo_;
    in.echoAge = static_cast<uint16_t>(std::clamp<int64_t>(play_->clock() - echoAt_, 0, UINT16_MAX));
  }
  in.lost = line_.lostHere < 0 ? kLossUnknown : static_cast<uint8_t>(line_.lostHere);
  t_->SendUnreliable(Encode(in));
}

}  // namespace vorlix::net
