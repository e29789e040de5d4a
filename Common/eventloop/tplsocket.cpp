#include "Common/eventloop/tplsocket.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "Common/eventloop/eventloop.h"
#include "core/log.h"

// Marks a callback in progress; the destructor clears every open guard so
// the caller learns that the socket is gone.
// The destructor of the guard unlinks it again, so the stored address
// never outlives it; the compiler cannot see that across the callback.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
struct TplSocket::Guard {
  TplSocket* socket;
  bool alive = true;
  Guard* outer;
  explicit Guard(TplSocket* s) : socket(s), outer(s->guards_) { s->guards_ = this; }
  ~Guard() {
    if (alive) socket->guards_ = outer;
  }
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr int kReadChunk = 65536;
constexpr int kMaxDatagramsPerPass = 32;
constexpr int kMaxReadsPerPass = 16;
constexpr int kDatagramBatch = 4;

// One received datagram and its sender.
struct datagram_slot {
  sockaddr_storage from;
  char data[kReadChunk];
};
// The outermost datagram pass's receive area, made on first use.
datagram_slot* batch_area = nullptr;
bool batch_area_busy = false;
struct batch_area_use {
  bool outer;
  explicit batch_area_use(bool o) : outer(o) {
    if (outer) batch_area_busy = true;
  }
  ~batch_area_use() {
    if (outer) batch_area_busy = false;
  }
  batch_area_use(const batch_area_use&) = delete;
  batch_area_use& operator=(const batch_area_use&) = delete;
};

int next_id = 1;
int open_sockets = 0;
int live_sockets = 0;
unsigned long bytes_sent = 0;
unsigned long bytes_received = 0;
TplTlsFactory tls_factory;

// The sockets with text queued during the running pass.
std::vector<TplSocket*>& flush_list() {
  static auto* list = new std::vector<TplSocket*>;  // outlives static sockets
  return *list;
}

const char* const kStateNames[] = {"none",      "idle",          "waiting",      "accepted", "connecting",
                                   "connected", "disconnecting", "disconnected", "deleted"};

// Sets `local` to the address fd is bound to (unchanged when that cannot be
// read) and to the socket's transport.
void read_bound_address(int fd, int transport, TplAddress& local) {
  sockaddr_storage sa{};
  socklen_t len = sizeof(sa);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0) local.setSockAddr(reinterpret_cast<sockaddr*>(&sa), len);
  local.setTransport(transport);
}

}  // namespace

TplSocket::TplSocket(DataCallback on_data, EventCallback on_event)
    : on_data_(on_data), on_event_(on_event), id_(next_id++) {
  ++live_sockets;
  poll_.setCallback(&on_poll, this);
  idle_timer_.setName(str::format("TplSocket %d idle", id_));
}

TplSocket::~TplSocket() {
  for (Guard* g = guards_; g != nullptr; g = g->outer) g->alive = false;
  if (queued_for_flush_) {
    std::vector<TplSocket*>& list = flush_list();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  idle_timer_.stop();
  poll_.enable(false);  // out of the loop's set while the descriptor is still open
  if (fd_ >= 0) {
    ::close(fd_);
    --open_sockets;
  }
  delete tls_;
  state_ = kTplDeleted;
  --live_sockets;
}

const char* TplSocket::stateName(int state) {
  if (state < 0 || state > kTplDeleted) return "unknown";
  return kStateNames[state];
}

void TplSocket::setTlsFactory(TplTlsFactory factory) { tls_factory = std::move(factory); }

str TplSocket::statistics() {
  return str::format("TplSockets: %d live, %d open, %d created\r\nTplSocket bytes: %lu sent, %lu received\r\n",
                     live_sockets, open_sockets, next_id - 1, bytes_sent, bytes_received);
}

void TplSocket::setState(int state, const TplAddress* peer) {
  state_ = state;
  if (on_event_ != nullptr) on_event_(this, peer);
}

bool TplSocket::open(int family, int type, int protocol) {
  fd_ = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd_ < 0) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "TPL: Socket %d: Could not open: %s\n", id_, strerror(errno));
    return false;
  }
  ++open_sockets;
  applyOptions();
  poll_.setFd(fd_);
  return true;
}

void TplSocket::applyOptions() {
  if (fd_ < 0) return;
  if (send_buffer_ > 0) setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &send_buffer_, sizeof(send_buffer_));
  if (receive_buffer_ > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer_, sizeof(receive_buffer_));
  if (tos_ >= 0) setTos(tos_);
}

void TplSocket::closeNow() {
  idle_timer_.stop();
  poll_.enable(false);
  poll_.setFd(-1);
  if (fd_ >= 0) {
    ::close(fd_);
    --open_sockets;
    fd_ = -1;
  }
  tx_.release();
  file_waits_ = false;
  lingering_ = false;
}

bool TplSocket::listen(const TplAddress& local, int backlog) {
  if (fd_ >= 0) closeNow();
  local_ = local;
  transport_ = local.transport() == TplAddress::kNoTransport ? TplAddress::kUdp : local.transport();
  bool ok;
  if (local.kind() == TplAddress::kPacket || transport_ == TplAddress::kRaw) {
    ok = open(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    if (ok) {
      sockaddr_ll ll{};
      ll.sll_family = AF_PACKET;
      ll.sll_protocol = htons(ETH_P_ALL);
      ll.sll_ifindex = static_cast<int>(if_nametoindex(local.ipText().c_str()));
      ok = ll.sll_ifindex > 0 && bind(fd_, reinterpret_cast<sockaddr*>(&ll), sizeof(ll)) == 0;
      if (!ok) log_printf(LOG_ERROR, LOG_MOD_PHN, "TPL: Socket %d: Could not bind %s\n", id_, local.ipText().c_str());
    }
  } else {
    const bool stream = transport_ != TplAddress::kUdp;
    ok = open(local.family(), stream ? SOCK_STREAM : SOCK_DGRAM, 0);
    if (ok) {
      int one = 1;
      setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
      if (bind(fd_, local.sockAddr(), local.sockLen()) != 0) {
        log_printf(LOG_ERROR, LOG_MOD_PHN, "TPL: Socket %d: Could not bind %s: %s\n", id_, local.key().c_str(),
                   strerror(errno));
        ok = false;
      } else if (stream && ::listen(fd_, backlog) != 0) {
        log_printf(LOG_ERROR, LOG_MOD_PHN, "TPL: Socket %d: Could not listen on %s: %s\n", id_,
                   local.key().c_str(), strerror(errno));
        ok = false;
      }
    }
    if (ok) read_bound_address(fd_, transport_, local_);
  }
  if (!ok) {
    closeNow();
    setState(kTplDisconnected);
    return false;
  }
  poll_.setEvents(reading_paused_ ? 0 : POLLIN);
  poll_.enable(true);
  setState(transport_ == TplAddress::kTcp || transport_ == TplAddress::kTls ? kTplWaiting : kTplConnected);
  return true;
}

int TplSocket::connect(const TplAddress& remote, const TplAddress* local, int syn_count) {
  if (fd_ >= 0) closeNow();
  remote_ = remote;
  transport_ = remote.transport() == TplAddress::kNoTransport ? TplAddress::kTcp : remote.transport();
  const bool stream = transport_ != TplAddress::kUdp;
  got_data_ = false;
  if (!open(remote.family(), stream ? SOCK_STREAM : SOCK_DGRAM, 0)) {
    setState(kTplDisconnected);
    return 0;
  }
  TplAddress any(remote.kind());
  const TplAddress& bind_to = local ? *local : any;
  if (bind(fd_, bind_to.sockAddr(), bind_to.sockLen()) != 0) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "TPL: Socket %d: Could not bind %s: %s\n", id_, bind_to.key().c_str(),
               strerror(errno));
    closeNow();
    setState(kTplDisconnected);
    return 0;
  }
  if (stream && syn_count > 0) setsockopt(fd_, IPPROTO_TCP, TCP_SYNCNT, &syn_count, sizeof(syn_count));
  if (transport_ == TplAddress::kTls && !startTls(true)) {
    closeNow();
    setState(kTplDisconnected);
    return 0;
  }
  int rc = ::connect(fd_, remote.sockAddr(), remote.sockLen());
  if (rc != 0 && errno != EINPROGRESS) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "TPL: Socket %d: connect to %s failed: %s\n", id_, remote.key().c_str(),
               strerror(errno));
    closeNow();
    setState(kTplDisconnected);
    return 0;
  }
  poll_.enable(true);
  if (rc == 0) {
    handleConnected();
    return state_ == kTplConnected ? 1 : 0;
  }
  poll_.setEvents(POLLOUT);
  Guard guard(this);
  setState(kTplConnecting);
  return guard.alive ? 1 : 0;
}

bool TplSocket::startTls(bool client) {
  delete tls_;
  tls_ = nullptr;
  if (tls_factory == nullptr) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "TPL: Socket %d: TLS is not available\n", id_);
    return false;
  }
  tls_ = tls_factory(client);
  return tls_ != nullptr;
}

bool TplSocket::startClientTls() {
  if (state_ != kTplConnected || tls_ != nullptr || fd_ < 0) return false;
  if (!startTls(true)) return false;
  tx_ += tls_->takeOutput();
  flush();
  return true;
}

// The connection is up: local address, state, TLS hello, queued data.
void TplSocket::handleConnected() {
  read_bound_address(fd_, transport_, local_);
  if (first_idle_ms_ > 0) restartIdleTimer(true);
  else idle_timer_.stop();
  Guard guard(this);
  setState(kTplConnected);
  if (!guard.alive || state_ != kTplConnected) return;
  if (tls_ != nullptr) tx_ += tls_->takeOutput();
  flush();
}

int TplSocket::send(const str& data, const TplAddress* to, int flags) {
  if (transport_ == TplAddress::kUdp || (fd_ < 0 && to != nullptr && to->transport() != TplAddress::kTcp &&
                                          to->transport() != TplAddress::kTls)) {
    const TplAddress& dest = to ? *to : remote_;
    if (fd_ < 0) {
      // An unopened datagram socket opens on an ephemeral port, so answers
      // reach its data callback.
      TplAddress local(dest.kind());
      local.setTransport(TplAddress::kUdp);
      if (!listen(local)) return 0;
    }
    ssize_t n = ::sendto(fd_, data.data() ? data.data() : "", static_cast<size_t>(data.length()), flags | MSG_NOSIGNAL,
                         dest.sockAddr(), dest.sockLen());
    if (n < 0) {
      log_printf(LOG_DEBUG0, LOG_MOD_PHN, "TPL: Socket %d: sendto %s failed: %s\n", id_, dest.key().c_str(),
                 strerror(errno));
      return 0;
    }
    bytes_sent += static_cast<unsigned long>(n);
    return 1;
  }
  if (transport_ == TplAddress::kRaw) {
    if (fd_ < 0) return 0;
    ssize_t n = ::send(fd_, data.data() ? data.data() : "", static_cast<size_t>(data.length()), flags | MSG_NOSIGNAL);
    if (n > 0) bytes_sent += static_cast<unsigned long>(n);
    return n < 0 ? 0 : 1;
  }
  if (state_ == kTplConnecting) {
    tx_ += tls_ ? tls_->sendData(data) : data;
    return 1;
  }
  if (state_ != kTplConnected || fd_ < 0) return 0;
  if (!data.empty()) tx_ += tls_ ? tls_->sendData(data) : data;
  flush();
  return state_ == kTplConnected || state_ == kTplDisconnecting ? 1 : 0;
}

int TplSocket::queue(const str& data) {
  if (transport_ != TplAddress::kTcp && transport_ != TplAddress::kTls) return send(data);
  if ((state_ != kTplConnected && state_ != kTplConnecting) || fd_ < 0) return 0;
  tx_ += tls_ ? tls_->sendData(data) : data;
  updatePollEvents();
  if (!queued_for_flush_) {
    if (flush_list().empty()) EventLoop::setPassEndHook(&TplSocket::flushQueued);
    flush_list().push_back(this);
    queued_for_flush_ = true;
  }
  return 1;
}

int TplSocket::unsentLength() const {
  if (tls_ != nullptr || (transport_ != TplAddress::kTcp && transport_ != TplAddress::kTls)) return -1;
  return tx_.length();
}

bool TplSocket::unqueue(int offset, const str& data) {
  const int n = data.length();
  if (unsentLength() < 0 || n == 0 || offset < 0 || offset > tx_.length() - n) return false;
  if (std::memcmp(tx_.data() + offset, data.data(), static_cast<size_t>(n)) != 0) return false;
  str rest = tx_.left(offset);
  rest.append(tx_.substr(offset + n));
  tx_ = rest;
  updatePollEvents();
  return true;
}

void TplSocket::flushQueued() {
  std::vector<TplSocket*>& list = flush_list();
  // A flush may end a connection, whose callbacks may queue on or delete
  // other sockets of the list: one at a time, from the list as it is then.
  while (!list.empty()) {
    TplSocket* s = list.back();
    list.pop_back();
    s->queued_for_flush_ = false;
    if (s->state_ == kTplConnected && s->fd_ >= 0 && !s->tx_.empty()) s->flush();
  }
}

void TplSocket::flush() {
  while (!tx_.empty() && fd_ >= 0) {
    ssize_t n = ::send(fd_, tx_.data(), static_cast<size_t>(tx_.length()), MSG_NOSIGNAL);
    if (n > 0) {
      bytes_sent += static_cast<unsigned long>(n);
      tx_.cut(static_cast<int>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "TPL: Socket %d: write failed: %s\n", id_, strerror(errno));
    disconnect(true);
    return;
  }
  if (tx_.empty() && state_ == kTplDisconnecting) {
    closeNow();
    Guard guard(this);
    setState(kTplDisconnected);
    if (guard.alive && delete_after_flush_) SObject::deleteLater();
    return;
  }
  updatePollEvents();
}

void TplSocket::updatePollEvents() {
  if (fd_ < 0) return;
  short events = 0;
  if (state_ == kTplConnecting || !tx_.empty() || file_waits_) events |= POLLOUT;
  if (state_ != kTplConnecting && state_ != kTplDisconnecting && !reading_paused_) events |= POLLIN;
  if (lingering_) events = POLLIN;
  poll_.setEvents(events);
}

int64_t TplSocket::sendFile(int file_fd, int64_t& offset, int64_t count) {
  if (tls_ != nullptr || transport_ != TplAddress::kTcp || state_ != kTplConnected || fd_ < 0 || !tx_.empty())
    return -1;
  off_t at = static_cast<off_t>(offset);
  for (;;) {
    ssize_t n = ::sendfile(fd_, file_fd, &at, static_cast<size_t>(count));
    if (n > 0) {
      bytes_sent += static_cast<unsigned long>(n);
      offset = static_cast<int64_t>(at);
      return n;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      file_waits_ = true;
      updatePollEvents();
      return 0;
    }
    return -1;
  }
}

void TplSocket::pauseReading(bool paused) {
  if (paused == reading_paused_) return;
  reading_paused_ = paused;
  if (state_ == kTplWaiting) poll_.setEvents(paused ? 0 : POLLIN);
  else updatePollEvents();
}

void TplSocket::disconnect(bool immediate) {
  if (fd_ < 0) {
    if (state_ != kTplDisconnected && state_ != kTplNone && state_ != kTplDeleted) setState(kTplDisconnected);
    return;
  }
  if (state_ == kTplDisconnecting && !immediate) return;
  if (tls_ != nullptr && state_ == kTplConnected && !tls_->peerClosed()) tx_ += tls_->makeCloseAlert();
  const bool stream = transport_ == TplAddress::kTcp || transport_ == TplAddress::kTls;
  if (!immediate && stream && state_ == kTplConnected) {
    flush();
    if (fd_ < 0 || state_ != kTplConnected) return;
    if (!tx_.empty()) {
      shutdown(fd_, SHUT_RD);
      Guard guard(this);
      setState(kTplDisconnecting);
      if (guard.alive) updatePollEvents();
      return;
    }
  } else if (immediate && !tx_.empty() && stream && state_ == kTplConnected) {
    // One last try for what waits (the close alert among it).
    ::send(fd_, tx_.data(), static_cast<size_t>(tx_.length()), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  closeNow();
  setState(kTplDisconnected);
}

void TplSocket::deleteLater() {
  if (deletePending()) return;
  if (state_ == kTplDisconnecting) {
    delete_after_flush_ = true;
    return;
  }
  if (state_ == kTplConnected && !tx_.empty() && transport_ != TplAddress::kUdp) {
    delete_after_flush_ = true;
    disconnect(false);
    if (state_ == kTplDisconnecting) return;
    if (deletePending()) return;
  }
  poll_.enable(false);
  idle_timer_.stop();
  SObject::deleteLater();
}

void TplSocket::setSendBuffer(int bytes) {
  send_buffer_ = bytes;
  if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
}

void TplSocket::setReceiveBuffer(int bytes) {
  receive_buffer_ = bytes;
  if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

bool TplSocket::setTos(int tos) {
  tos_ = tos;
  if (fd_ < 0) return true;
  if (local_.family() == AF_INET6 || remote_.family() == AF_INET6)
    return setsockopt(fd_, IPPROTO_IPV6, IPV6_TCLASS, &tos, sizeof(tos)) == 0;
  return setsockopt(fd_, IPPROTO_IP, IP_TOS, &tos, sizeof(tos)) == 0;
}

void TplSocket::setTimeouts(int first_ms, int idle_ms) {
  first_idle_ms_ = first_ms;
  idle_ms_ = idle_ms;
  if (first_ms <= 0 && idle_ms <= 0) {
    idle_timer_.stop();
    return;
  }
  restartIdleTimer(!got_data_);
}

void TplSocket::setConnectTimeout(int ms) {
  if (ms <= 0) return;
  timeout::start(idle_timer_, __FILE__, __LINE__, __func__, ms, &on_idle_timer, 0, this, nullptr);
}

void TplSocket::restartIdleTimer(bool first) {
  int ms = first ? first_idle_ms_ : idle_ms_;
  if (ms <= 0) return;
  timeout::start(idle_timer_, __FILE__, __LINE__, __func__, ms, &on_idle_timer, 0, this, nullptr);
}

void TplSocket::on_idle_timer(void* self, void*) {
  auto* s = static_cast<TplSocket*>(self);
  if (s->lingering_) {
    s->endLinger();
    return;
  }
  if (s->lingerInsteadOfClose()) return;
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "TPL: Socket %d idle/connect timeout\n", s->id_);
  s->disconnect(true);
}

// True when the idle connection was kept (a request waits to be read) or
// now lingers with its sending side shut.
bool TplSocket::lingerInsteadOfClose() {
  if (linger_ms_ <= 0 || state_ != kTplConnected || transport_ != TplAddress::kTcp || tls_ != nullptr ||
      !tx_.empty() || file_waits_)
    return false;
  int pending = 0;
  if (ioctl(fd_, FIONREAD, &pending) == 0 && pending > 0) {
    restartIdleTimer(false);
    return true;
  }
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "TPL: Socket %d idle timeout, closing\n", id_);
  if (::shutdown(fd_, SHUT_WR) != 0) return false;
  lingering_ = true;
  Guard guard(this);
  setState(kTplDisconnecting);
  if (!guard.alive || !lingering_) return true;
  updatePollEvents();
  timeout::start(idle_timer_, __FILE__, __LINE__, __func__, linger_ms_, &on_idle_timer, 0, this, nullptr);
  return true;
}

// Reads and drops what arrives after the sending side shut; the peer's
// close (or an error) ends the connection.
void TplSocket::drainLinger() {
  char buf[kReadChunk];
  for (int i = 0; i < kMaxReadsPerPass; ++i) {
    ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
    if (n > 0) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  endLinger();
}

void TplSocket::endLinger() {
  closeNow();
  Guard guard(this);
  setState(kTplDisconnected);
  if (guard.alive && delete_after_flush_) SObject::deleteLater();
}

void TplSocket::on_poll(Pollset* set, void* self) {
  auto* s = static_cast<TplSocket*>(self);
  const short ev = set->revents();
  if (s->fd_ < 0) return;
  if (s->state_ == kTplWaiting) {
    if (!s->reading_paused_) s->handleAccept();
    return;
  }
  if (s->state_ == kTplConnecting) {
    int err = 0;
    socklen_t len = sizeof(err);
    getsockopt(s->fd_, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0 || (ev & (POLLERR | POLLHUP)) != 0) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "TPL: Socket %d: connect to %s failed: %s\n", s->id_,
                 s->remote_.key().c_str(), strerror(err));
      s->closeNow();
      s->setState(kTplDisconnected);
      return;
    }
    s->poll_.setEvents(POLLIN);
    s->handleConnected();
    return;
  }
  if (s->transport_ == TplAddress::kUdp || s->transport_ == TplAddress::kRaw) {
    s->handleDatagrams();
    return;
  }
  if (s->lingering_) {
    s->drainLinger();
    return;
  }
  Guard guard(s);
  if ((ev & POLLOUT) != 0) {
    const bool had_data = !s->tx_.empty() || s->file_waits_;
    s->file_waits_ = false;
    s->flush();
    if (!guard.alive || s->fd_ < 0) return;
    if (had_data && s->tx_.empty() && s->state_ == kTplConnected && s->on_drained_ != nullptr) {
      s->on_drained_(s);
      if (!guard.alive || s->fd_ < 0) return;
    }
  }
  if (s->reading_paused_) {
    // Nothing is read; a peer that reset the connection has gone.
    if ((ev & (POLLHUP | POLLERR)) != 0 && s->state_ == kTplConnected) s->disconnect(true);
    return;
  }
  if ((ev & (POLLIN | POLLHUP | POLLERR)) != 0 && s->state_ == kTplConnected) s->handleRead();
}

void TplSocket::handleAccept() {
  Guard guard(this);
  for (int i = 0; i < kMaxReadsPerPass && guard.alive && state_ == kTplWaiting && !reading_paused_; ++i) {
    sockaddr_storage sa{};
    socklen_t len = sizeof(sa);
    int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    TplAddress peer(local_.kind());
    peer.setSockAddr(reinterpret_cast<sockaddr*>(&sa), len);
    peer.setTransport(transport_);
    if (on_event_ == nullptr || on_event_(this, &peer) == 0) {
      ::close(fd);
      continue;
    }
    if (!guard.alive) {
      ::close(fd);
      return;
    }
    auto* child = new TplSocket(on_data_, on_event_);
    child->context_ = context_;
    child->fd_ = fd;
    ++open_sockets;
    child->transport_ = transport_;
    child->remote_ = peer;
    child->local_ = local_;
    child->send_buffer_ = send_buffer_;
    child->receive_buffer_ = receive_buffer_;
    child->tos_ = tos_;
    child->applyOptions();
    child->poll_.setFd(fd);
    child->poll_.setEvents(POLLIN);  // the accepted event may pause it
    read_bound_address(fd, transport_, child->local_);
    Guard child_guard(child);
    child->setState(kTplAccepted, &peer);
    if (!child_guard.alive || child->state_ != kTplAccepted) continue;
    if (transport_ == TplAddress::kTls && !child->startTls(false)) {
      child->disconnect(true);
      continue;
    }
    child->poll_.enable(true);
    child->handleConnected();
  }
}

void TplSocket::deliverTls(const str& bytes) {
  tls_->receive(bytes);
  str out = tls_->takeOutput();
  if (!out.empty()) tx_ += out;
  rx_ += tls_->takeData();
}

void TplSocket::handleRead() {
  Guard guard(this);
  char buf[kReadChunk];
  bool closed = false;
  bool got = false;
  for (int i = 0; i < kMaxReadsPerPass; ++i) {
    ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
    if (n > 0) {
      bytes_received += static_cast<unsigned long>(n);
      got = true;
      if (tls_ != nullptr) deliverTls(str(buf, static_cast<int>(n)));
      else rx_.append(buf, static_cast<int>(n));
      if (n < static_cast<ssize_t>(sizeof(buf))) break;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    closed = true;
    break;
  }
  if (got) {
    got_data_ = true;
    restartIdleTimer(false);
    if (tls_ != nullptr) {
      flush();
      if (!guard.alive || fd_ < 0) return;
      if (tls_->failed() || tls_->peerClosed()) closed = true;
    }
    if (!rx_.empty() && on_data_ != nullptr) on_data_(this, &rx_);
    if (!guard.alive) return;
  }
  if (closed && fd_ >= 0) disconnect(true);
}

// Datagrams are taken in batches (one system call for up to
// kDatagramBatch). A batch that comes back short emptied the queue: it is
// read once more only when the callbacks sent something, whose answer may
// be there already; else a datagram that came since wakes the next poll.
void TplSocket::handleDatagrams() {
  Guard guard(this);
  // A pass nested in a data callback reads one at a time into its own slot.
  datagram_slot own;
  const bool outer = !batch_area_busy;
  if (outer && batch_area == nullptr) batch_area = new datagram_slot[kDatagramBatch];
  datagram_slot* slots = outer ? batch_area : &own;
  const int batch = outer ? kDatagramBatch : 1;
  batch_area_use use(outer);
  mmsghdr msgs[kDatagramBatch];
  iovec iov[kDatagramBatch];
  const int fd = fd_;
  for (int total = 0; total < kMaxDatagramsPerPass;) {
    for (int i = 0; i < batch; ++i) {
      iov[i] = {slots[i].data, sizeof(slots[i].data)};
      msgs[i] = {};
      msgs[i].msg_hdr.msg_name = &slots[i].from;
      msgs[i].msg_hdr.msg_namelen = sizeof(slots[i].from);
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    const int got = ::recvmmsg(fd, msgs, static_cast<unsigned>(batch), MSG_DONTWAIT, nullptr);
    if (got <= 0) return;
    const unsigned long sent_before = bytes_sent;
    for (int i = 0; i < got; ++i) {
      const int n = static_cast<int>(msgs[i].msg_len);
      bytes_received += static_cast<unsigned long>(n);
      if (transport_ == TplAddress::kUdp) {
        remote_.setSockAddr(reinterpret_cast<sockaddr*>(&slots[i].from), msgs[i].msg_hdr.msg_namelen);
        remote_.setTransport(TplAddress::kUdp);
      }
      rx_ = str(slots[i].data, n);
      if (on_data_ != nullptr) on_data_(this, &rx_);
      if (!guard.alive || fd_ != fd) return;
      rx_.release();
    }
    total += got;
    if (got < batch && bytes_sent == sent_before) return;
  }
}
