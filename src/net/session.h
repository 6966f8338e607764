// One networked game from either end: the greeting, the start, lockstep play, the hashes that
// catch two games going apart, the round trip, and a peer that leaves, falls silent or misbehaves.
// The peer is untrusted: anything it sends that breaks the rules ends the connection with one
// logged line, and the game goes on here.
//
// A game may also be taken up where it stands, from the key changes it has applied: by a player
// coming back after its line dropped (the game here stands and waits for it, then both play on),
// and by watchers, who follow the settled keys a little behind and whose keys do nothing.
//
//   Session s(g, transport, options, std::cerr);    // options.rejoin = 30000: wait for a drop
//   loop: s.Step(now);  s.Key(vk, down, now);
//   if (s.phase() == Session::Phase::Away) s.Reconnect(newListeningTransport);
//   s.AddWatcher(watcherTransport);                 // served once the game runs
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <algorithm>
#include <climits>
#include <vector>

#include "game.h"
#include "scheduler.h"
#include "message.h"
#include "transport.h"

namespace vorlix::net {

struct SessionOptions {
  bool host = true;
  std::string version;
  // The fingerprint of the built-in pictures and tables (HashBuiltIns); both games must share it.
  uint64_t builtIns = 0;
  // Host only: what both games start from. `window`: how far (ms) a game may run ahead of the
  // peer's keys, playing again when they differ from what it took; 0 plays in lockstep, waiting
  // for them, and then wants a delay of about the line's one-way time.
  int32_t delay = 0;
  int32_t window = kDefaultWindow;
  Side hostSide = Side::Left;
  int64_t clockReading = 0;
  // Nothing heard for this long (ms of the caller's clock) counts as the peer gone: no datagram
  // at all for `silence`, or no keys (its Inputs) while the line stays alive for `stall`.
  int64_t silence = 5000;
  int64_t stall = 5000;
  // A connection whose greeting has not come this long after it opened is dropped.
  int64_t greet = 3000;
  // A peer silent for `silence` may come back for this long (ms), on a connection given to
  // Reconnect, while the game here stands; 0: the game goes on here at once, this keyboard
  // playing both. (A peer that closes the connection has left: nobody is waited for.)
  int64_t rejoin = 0;
  // This end only watches the game of the one it calls; its keys do nothing.
  bool watch = false;
  // Watchers hear of the settled keys at most this often (ms): they follow the game a few ticks
  // behind, in a few small messages a second.
  int64_t watchEvery = 50;
};
// The most key changes a game taken up may bring: hours of frantic play, in fewer History
// messages than a peer may send in a second.
constexpr size_t kMaxHistory = 200000;
// The most watchers one game serves at once.
constexpr size_t kMaxWatchers = 16;

// Bounds on what an honest peer sends.
constexpr int64_t kFutureLimit = 5000;       // ms a time may lie ahead of this game's clock + delay
constexpr int kMaxMessagesPerSecond = 2000;  // an honest peer sends about 120 a second of its clock
constexpr size_t kMaxUnansweredHashes = 16;

class Session {
 public:
  static constexpr int32_t kNoSeen = INT32_MIN;
  // Away: the peer's line dropped; the game stands until it comes back or `rejoin` runs out.
  enum class Phase { Waiting, Playing, Away, PeerLeft, Apart, Refused };

  Session(Game& g, Transport& t, SessionOptions o, std::ostream& log);

  // While Away: the connection the peer comes back by (a listening one); it stays in use
  // afterwards, and must outlive the session or the next Reconnect.
  void Reconnect(Transport& t);
  // A watcher's connection: it is greeted, given the game when it runs, then every settled key.
  // It must outlive the session. False (and nothing kept) when as many watchers are served.
  bool AddWatcher(Transport& t);
  size_t watchers() const;
  // The watcher's connection on `t` has ended (or was never taken): its transport may go.
  bool WatcherGone(const Transport& t) const;
  // While Away: stops waiting (nobody will come back), the game goes on here, this keyboard
  // playing both.
  void StopWaiting(int64_t now);
  bool watching() const { return o_.watch; }
  // While Away: ms left for the peer to come back.
  int64_t AwayLeft(int64_t now) const { return phase_ == Phase::Away ? std::max<int64_t>(0, o_.rejoin - (now - awaySince_)) : 0; }

  // Called once the game has played a whole second (1000, 2000, ... ms), alone or not; a watcher's
  // game, once it has played each second's keys.
  std::function<void(int64_t second)> onSecond;

  // Reads the connection, moves the clock to `now` (ms on the caller's clock) and plays.
  void Step(int64_t now);
  // A key of this machine's keyboard, or its focus loss, at `now`.
  void Key(int16_t vk, bool down, int64_t now);
  void FocusLost(int64_t now);
  // Leaving on purpose: the peer sees the connection end.
  void Leave();

  Phase phase() const { return phase_; }
  bool playing() const {
    return phase_ == Phase::Playing || phase_ == Phase::Away || phase_ == Phase::PeerLeft || phase_ == Phase::Apart;
  }
  // What the window's caption adds after the game's name, or "" for nothing.
  std::string Status() const;
  // The peer is waited for, or was let go, because it sent no keys while its line stayed alive.
  bool keyless() const { return keyless_; }
  const Scheduler* scheduler() const { return play_.get(); }
  Scheduler* scheduler() { return play_.get(); }
  // The round trip (ms; -1: not known yet): a player's from its keys' datagrams, a watcher's
  // from its pings.
  int64_t roundTrip() const { return roundTrip_; }
  // The last ping's round trip, for comparison: pings go on the channel that resends.
  int64_t pingRoundTrip() const { return pingTrip_; }
  // The line over the last few seconds, as a player measures it on the channel that carries the
  // keys: the share of datagrams lost on the way here and on the way there (percent; -1: not known
  // yet), and how far back (ms) the longest rollback went. Poor: bad enough to tell the player.
  struct Line {
    int lostHere = -1, lostThere = -1;
    int64_t rollback = 0;
  };
  const Line& line() const { return line_; }
  bool poorLine() const;
  // Key changes of this machine sent so far, and of the peer's heard so far (each side numbers
  // its own from 0).
  uint32_t keysSent() const { return unackedFirst_ + static_cast<uint32_t>(unacked_.size()); }
  uint32_t keysHeard() const { return peerHave_; }
  // The input delay both games play with, once the game has begun (the host's, told at the start).
  int32_t delay() const { return start_.delay; }
  int64_t apartAt() const { return apartAt_; }
  // The last whole second at which both games hashed alike (0: none yet), and the parts of the
  // game that differed at apartAt(), named as in HashPartNames.
  int64_t lastAgreed() const { return lastAgreed_; }
  const std::string& apartParts() const { return apartParts_; }
  Side side() const;
  // The game's clock at `now` on the caller's clock, once the game has begun.
  int64_t ClockAt(int64_t now) const { return now - origin_ - lag_; }
  // Milliseconds the game's clock has been held back (positive) or moved on (negative) to keep
  // with the peer's.
  int64_t clockShift() const { return lag_; }
  // This machine's session as a script for vorlix-script: the seed and every key change applied.
  std::string SessionScript() const;
  // Every key change applied for good so far, in order (a watcher's as it showed them), and the
  // time the game stands at: what a recording of this game holds (nothing before the game).
  const std::vector<AppliedKey>& applied() const { return play_ ? play_->applied() : watched_; }
  int64_t shownTo() const { return play_ ? play_->processed() : watchTo_; }

 private:
  void StepPlay(int64_t now);
  void Handle(const TransportEvent& e, int64_t now);
  void HandleMessage(const Message& m, int64_t now);
  // The peer's messages while the game is played here, and (watching) the game watched.
  void HandlePlay(const Message& m, int64_t now);
  void HandleWatched(const Message& m, int64_t now);
  void Begin(const Start& s, int64_t now);
  void Refuse(const std::string& why);
  void PeerGone(const std::string& line);
  void SendNow(const Message& m);
  bool Future(int64_t time) const;
  void CompareHashes();
  void SendInputs(int64_t now);
  // The peer came back by a connection given to Reconnect: it gets the game as it stands.
  void GiveBack(int64_t now);
  // Moves this game's clock a millisecond towards the peer's when they stand apart.
  void KeepClockWithPeer(int64_t now);
  // Pings the peer once a second; takes its answer as the round trip (an answer to no ping is refused).
  void PingWhenDue(int64_t now);
  void TakePong(const Pong& pong, int64_t now);
  // The line's figures from the peer's Inputs, and from the step's rollbacks; shown once a second.
  void TakeLineFigures(const Inputs& in, int64_t now);
  void GatherLine(int64_t now);
  void ForgetLine(int64_t now);
  // Counts a message against the rate rule; false (and the connection refused) past the limit.
  bool CountMessage(int64_t now);
  void Install(std::unique_ptr<Scheduler> play);
  // The peer's line dropped: the game settles and stands, waiting for it.
  void GoAway(const std::string& line, int64_t now);
  // Clears what one connection knew of the peer, for the next.
  void ForgetPeer(int64_t now);
  // Sends the applied key changes from number `from` up to time `upTo` as History messages; the
  // number of the first not sent.
  size_t SendKeys(Transport& t, size_t from, int64_t upTo) const;
  // Sends the game as it stands to the other end of `t`: the applied keys, then where it stands.
  void SendGame(Transport& t, const Resume& where) const;
  // Takes up the game another end sent (history_ then `r`).
  void TakeUp(const Resume& r, int64_t now);
  // Watching: plays the keys heard up to `time`.
  void WatchTo(int64_t time);
  bool TakeHistory(const History& h, int64_t after);

  struct Watcher {
    Transport* t = nullptr;
    bool connected = false, greeted = false, begun = false, gone = false;
    size_t sent = 0;         // key changes of applied() sent
    int64_t sentTo = -1;     // the last settled time sent
    int64_t heard = 0, since = 0, lastSend = 0, windowStart = 0;
    int messages = 0;
  };
  void ServeWatchers(int64_t now);
  void DropWatcher(Watcher& w, const std::string& why);

  Game& g_;
  Transport* t_;
  SessionOptions o_;
  std::ostream& log_;
  Phase phase_ = Phase::Waiting;
  bool connected_ = false;
  bool heardHello_ = false;
  std::string who_;
  std::unique_ptr<Scheduler> play_;
  Start start_;
  int64_t origin_ = 0;
  int64_t lag_ = 0;
  int64_t lastHeard_ = 0;
  int64_t lastKeys_ = 0;  // when the peer's Inputs last came
  int64_t quietFor_ = 0;  // ms since they came, as the last step saw it
  bool keyless_ = false;  // the peer was let go for sending no keys
  // This side's keys the peer has not acknowledged, the first of them numbered unackedFirst_;
  // how many of the peer's keys this side has.
  std::deque<vorlix::net::Key> unacked_;
  uint32_t unackedFirst_ = 0;
  uint32_t peerHave_ = 0;
  int64_t lastSent_ = -1;
  // The clocks: the least of this clock on arrival less the peer's in its Inputs, over the second
  // under way and the last whole one; the same as the peer last reported it.
  int64_t seenLeast_ = kNoSeen;
  int64_t seenReported_ = kNoSeen;
  int64_t seenSince_ = 0;
  int64_t peerSeen_ = kNoSeen;
  int64_t nextClockStep_ = 0;
  int64_t lastPeerKey_ = 0;
  int64_t lastPeerHash_ = 0;
  int64_t connectedAt_ = 0;
  // The rate rule's window, on the peer's clock as its messages tell it once the game has begun.
  int64_t peerTime_ = 0;
  int64_t nextPing_ = 0;
  std::deque<uint32_t> pings_;
  int64_t roundTrip_ = -1;
  int64_t pingTrip_ = -1;
  // The line being measured: the round trips timed this second, the peer's newest Inputs (its
  // clock, when it came), the newest of this side's echoed, the number of this side's next Inputs;
  // of the peer's, those heard and the newest number, and the longest rollback, for each of the
  // last few seconds.
  struct LineSecond {
    int64_t heard = 0, expected = 0, rollback = 0;
  };
  Line line_;
  int64_t lineSince_ = 0;
  int64_t tripSum_ = 0, trips_ = 0;
  uint32_t echo_ = 0, lastEcho_ = 0, inputsSent_ = 0;
  int64_t echoAt_ = -1;
  int64_t newestNumber_ = -1, numberAtSecond_ = -1;
  int lostThere_ = -1;
  int64_t rollbacksSeen_ = 0;
  std::deque<LineSecond> lineSeconds_;
  int64_t windowStart_ = 0;
  int messagesInWindow_ = 0;
  std::map<int64_t, std::array<uint64_t, kHashParts>> mine_, theirs_;
  int64_t apartAt_ = -1;
  int64_t lastAgreed_ = 0;
  std::string apartParts_;
  Side side_ = Side::Left;
  int64_t awaySince_ = 0;
  int64_t pausedClock_ = 0;
  std::vector<AppliedKey> history_;  // a game being taken up: its keys, then (watching) those to play
  std::vector<AppliedKey> watched_;  // watching: every key change shown
  size_t watchNext_ = 0;
  int64_t watchTo_ = 0;
  int64_t watchSecond_ = 1000;  // the next whole second a game taken up passes
  std::vector<Watcher> watchers_;
};

}  // namespace vorlix::net
