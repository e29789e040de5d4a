#pragma once
// TplSocket: a UDP, TCP, TLS, raw or packet socket of the event loop with a
// data callback and an event callback.
//
// The data callback gets the socket and its receive text; bytes it leaves
// there stay for the next call (stream sockets), emptying it consumes them.
// A datagram socket delivers one datagram per call, with remoteAddress()
// its sender. The event callback gets the socket at every change of state;
// a listening socket also asks it about each new peer (state waiting, the
// peer's address) and accepts the peer when it returns non-zero. An
// accepted socket gets the listener's callbacks and goes through accepted
// to connected.

#include <cstdint>
#include <functional>
#include <utility>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/sobject.h"
#include "Common/eventloop/timer.h"
#include "Common/eventloop/tpladdress.h"
#include "core/str.h"

enum TplSocketState : int {
  kTplNone = 0,
  kTplIdle = 1,
  kTplWaiting = 2,  // listening
  kTplAccepted = 3,
  kTplConnecting = 4,
  kTplConnected = 5,
  kTplDisconnecting = 6,  // flushing before close
  kTplDisconnected = 7,
  kTplDeleted = 8,
};

// The TLS engine seen from a socket: bytes in, bytes out; it never touches
// the descriptor. The TLS library installs a factory with
// TplSocket::setTlsFactory.
class TplTlsSession {
 public:
  virtual ~TplTlsSession() = default;
  // Bytes received from the peer.
  virtual void receive(const str& bytes) = 0;
  // Application data that arrived, and records to send; both emptied.
  virtual str takeData() = 0;
  virtual str takeOutput() = 0;
  // Records protecting the plain text.
  virtual str sendData(const str& plain) = 0;
  // The close_notify alert to send before closing.
  virtual str makeCloseAlert() = 0;
  virtual bool peerClosed() const = 0;
  // A fatal handshake or record error: the socket closes.
  virtual bool failed() const = 0;
  // The peer's certificate was verified against the phone's store and
  // names this host.
  virtual bool peerVerified(const str& host) const {
    (void)host;
    return false;
  }
};
using TplTlsFactory = std::function<TplTlsSession*(bool client)>;

class TplSocket : public SObject {
 public:
  using DataCallback = void (*)(TplSocket* socket, str* received);
  using EventCallback = int (*)(TplSocket* socket, const TplAddress* peer);
  using DrainCallback = void (*)(TplSocket* socket);

  TplSocket(DataCallback on_data, EventCallback on_event);
  // Stops its timer, closes the descriptor, drops a TLS session.
  ~TplSocket() override;

  // Opens, binds and starts reading. UDP and raw/packet sockets are then
  // connected; TCP and TLS sockets listen (with that backlog) in state
  // waiting. False on failure.
  bool listen(const TplAddress& local, int backlog = 10);
  // Opens a non-blocking socket bound to `local` (or the wildcard address
  // of the remote's family), sets TCP_SYNCNT when syn_count > 0 and
  // connects. 1 when connected or connecting (the event callback follows
  // on completion), 0 on failure (the socket is then disconnected). A TLS
  // address makes the socket run its own TLS client session.
  int connect(const TplAddress& remote, const TplAddress* local = nullptr, int syn_count = 0);
  // Datagram: one datagram to `to` (or the connected peer); an unopened UDP
  // socket opens on an ephemeral port first. Stream: the data (through the
  // TLS session) is appended to the send buffer and as much as the kernel
  // takes is written; while connecting it is only queued. An empty text
  // writes out what waits. A write error other than EAGAIN disconnects.
  // 1 when sent or queued, 0 otherwise.
  int send(const str& data, const TplAddress* to = nullptr, int flags = 0);
  // Stream: appends the data to the send buffer, which goes out when the
  // loop next polls, so the messages of one loop turn leave in one write.
  // 1 when queued, 0 when the socket is neither connected nor connecting.
  int queue(const str& data);
  // Stream without TLS: how many queued bytes wait to be written (where the
  // next queued text will stand); -1 for other sockets.
  int unsentLength() const;
  // Takes back `data` queued at `offset` while none of it has been written:
  // false (nothing changed) unless those very bytes still wait there.
  bool unqueue(int offset, const str& data);
  // Immediate: closed at once (state disconnected). Otherwise a connected
  // socket with unsent data shuts its reading side, enters disconnecting
  // and closes once the data is written.
  void disconnect(bool immediate);
  // Deleted at a later loop turn, once any flush has finished.
  void deleteLater() override;

  // Starts a TLS client session on a connected plain TCP socket (after a
  // proxy's CONNECT): the hello goes out and later sends are protected.
  // False, the socket unchanged, when it is not connected, already runs TLS
  // or no TLS is available.
  bool startClientTls();

  // Plain TCP with nothing waiting in the send buffer: sends up to `count`
  // bytes of the open file from `offset` (advanced by what went) straight
  // from the kernel's cache. Returns the bytes sent; 0 when the kernel has
  // no room now (the drain callback follows); -1 when the file has ended,
  // on an error, or for a socket that cannot (TLS, bytes waiting).
  int64_t sendFile(int file_fd, int64_t& offset, int64_t count);

  // Paused: the socket's readable events are not polled. A listener then
  // accepts nobody (new peers wait in its backlog), a connection reads
  // nothing (the bytes wait in the kernel) and is closed only when its
  // peer resets it. Unpausing picks up whatever waits.
  void pauseReading(bool paused);
  bool readingPaused() const { return reading_paused_; }
  // Called once the send buffer has been written out completely on a
  // writable event (not from inside send), so a sender of a long stream
  // can queue its next block; null for none.
  void setDrainCallback(DrainCallback on_drained) { on_drained_ = on_drained; }

  void setSendBuffer(int bytes);
  void setReceiveBuffer(int bytes);
  bool setTos(int tos);
  // Idle time-out: the socket disconnects after that long without data
  // arriving (first_ms for the first period, then idle_ms).
  void setIdleTimeout(int ms) { setTimeouts(ms, ms); }
  void setTimeouts(int first_ms, int idle_ms);
  std::pair<int, int> idleTimeouts() const { return {first_idle_ms_, idle_ms_}; }
  // An idle time-out of a plain TCP connection closes gently: a request
  // already received is read instead; else the sending side shuts and the
  // socket reads and drops what still comes for up to ms, until the peer
  // closes, so that a request crossing the close is not answered by a reset.
  void setLingerOnIdle(int ms) { linger_ms_ = ms; }
  // Shut for sending after an idle time-out, waiting for the peer's close.
  bool lingering() const { return lingering_; }
  // Disconnects when the connection is not up within ms.
  void setConnectTimeout(int ms);

  void setUserValue(intptr_t value) { user_value_ = value; }
  intptr_t userValue() const { return user_value_; }
  // The object the callbacks work for (not owned; null: none). An
  // accepted socket starts with its listener's.
  void setContext(void* context) { context_ = context; }
  void* context() const { return context_; }

  int state() const { return state_; }
  const char* stateName() const { return stateName(state_); }
  static const char* stateName(int state);
  int id() const { return id_; }
  int fd() const { return fd_; }
  bool isTls() const { return tls_ != nullptr || transport_ == TplAddress::kTls; }
  bool tlsPeerVerified(const str& host) const { return tls_ != nullptr && tls_->peerVerified(host); }
  int transport() const { return transport_; }
  const TplAddress& localAddress() const { return local_; }
  const TplAddress& remoteAddress() const { return remote_; }
  int receiveBufferLength() const { return rx_.length(); }
  int sendBufferLength() const { return tx_.length(); }

  static void setTlsFactory(TplTlsFactory factory);
  // Counts of sockets and bytes, CR LF after each line.
  static str statistics();

 private:
  static void on_poll(Pollset* set, void* self);
  static void on_idle_timer(void* self, void*);
  // At the end of a loop pass: the connected sockets write what the pass
  // queued, instead of waiting for one more pass to find them writable.
  static void flushQueued();
  bool open(int family, int type, int protocol);
  void applyOptions();
  void setState(int state, const TplAddress* peer = nullptr);
  void closeNow();
  bool lingerInsteadOfClose();
  void drainLinger();
  void endLinger();
  void handleAccept();
  void handleRead();
  void handleDatagrams();
  void handleConnected();
  void flush();
  bool startTls(bool client);
  void deliverTls(const str& bytes);
  void updatePollEvents();
  void restartIdleTimer(bool first);

  DataCallback on_data_;
  EventCallback on_event_;
  DrainCallback on_drained_ = nullptr;
  int fd_ = -1;
  int state_ = kTplNone;
  int id_;
  int transport_ = TplAddress::kNoTransport;
  TplAddress local_;
  TplAddress remote_;
  str rx_;
  str tx_;
  intptr_t user_value_ = 0;
  void* context_ = nullptr;
  TplTlsSession* tls_ = nullptr;
  Pollset poll_;
  timeout idle_timer_;
  int first_idle_ms_ = 0;
  int idle_ms_ = 0;
  int linger_ms_ = 0;
  bool lingering_ = false;  // sending side shut; what arrives is dropped
  bool got_data_ = false;
  bool delete_after_flush_ = false;
  bool queued_for_flush_ = false;  // in the list flushQueued() writes
  bool reading_paused_ = false;
  bool file_waits_ = false;  // sendFile found no room: waits to be writable
  int send_buffer_ = 0;
  int receive_buffer_ = 0;
  int tos_ = -1;
  struct Guard;
  Guard* guards_ = nullptr;  // callbacks in progress; cleared by the destructor
};
