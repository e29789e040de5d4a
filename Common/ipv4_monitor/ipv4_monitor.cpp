/*
 * Watches one IPv4 address through a raw ARP socket, with a state machine driven from two sides:
 * timer expiries and received frames. Init has to succeed first; a start call then stores the
 * address in the context, which the frame parser compares against and the ARP sender copies from.
 * One timer serves the probe spacing, the last quiet wait and the defence interval, and the
 * current state tells the timer handler which of them has ended. State changes go through
 * setState, which notifies the owner. Stop undoes Init, and without a context the start calls, the
 * timer handler and the frame code do nothing.
 */
#include "Common/ipv4_monitor/ipv4_monitor.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "core/log.h"
#include "core/random.h"

// Constants of RFC 5227, section 1.1.
namespace {

constexpr int kProbeWaitMs = 1000;
constexpr int kProbeNum = 3;
constexpr int kProbeMinMs = 1000;
constexpr int kProbeMaxMs = 2000;
constexpr int kAnnounceWaitMs = 2000;
constexpr int kDefendIntervalMs = 10000;
// 14 bytes of Ethernet header plus 28 bytes of ARP for IPv4 over Ethernet.
constexpr int kArpFrameLength = 42;

// Indexed by the State value, so the order must follow the enum; a state added at the end also
// needs the upper bound in StateName moved.
const char* const kStateNames[] = {"device none",        "device init",     "detecting",         "detect conflict",
                                   "detect no conflict", "defend conflict", "defend no conflict"};

// The link-layer address of ARP on the interface.
sockaddr_ll arp_link(int ifindex) {
  sockaddr_ll ll{};
  ll.sll_family = AF_PACKET;
  ll.sll_protocol = htons(ETH_P_ARP);
  ll.sll_ifindex = ifindex;
  return ll;
}

}  // namespace

struct IPv4MonitorContext {
  int ifindex = 0;
  unsigned char mac[6] = {0};
  // In network byte order as inet_pton writes it, so frames are filled and compared with plain
  // memcpy and memcmp.
  unsigned char ip[4] = {0};
  int probes_sent = 0;
};

IPv4Monitor::IPv4Monitor(state_fn on_state, IPv4MonitorTimer* timer) : on_state_(on_state), own_timer_(timer) {
  timer_.setName("IPv4Monitor");
}

// Releases everything directly instead of through Stop, so no state callback runs on an object
// being destroyed.
IPv4Monitor::~IPv4Monitor() {
  stopTimer();
  if (fd >= 0) close(fd);
  delete ctx_;
}

const char* IPv4Monitor::StateName(int s) {
  if (s < kDeviceNone || s > kDefendNoConflict) return "unknown";
  return kStateNames[s];
}

void IPv4Monitor::setState(int next) {
  // Entering the same state again is silent: a second claim during "defend conflict" restarts the
  // timer and updates remote_mac, but the owner is not called.
  if (next == state) return;
  state = next;
  if (on_state_ != nullptr) on_state_(this);
}

int IPv4Monitor::Init(const str& dev) {
  if (dev.empty()) return -2;
  // Nothing is touched here: the socket, the address and a running detection or defence carry on.
  if (ctx_ != nullptr && dev == device) return -1;
  // For another device the old one is torn down first, so the owner sees "device none" before
  // "device init".
  if (ctx_ != nullptr) Stop();
  ctx_ = new (std::nothrow) IPv4MonitorContext();
  if (ctx_ == nullptr) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Could not alloc IPv4MonitorContext\n");
    return -3;
  }
  int rc = 0;
  // The protocol argument limits the socket to ARP frames. Packet sockets need CAP_NET_RAW;
  // without it this fails and Init returns -4.
  fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ARP));
  if (fd < 0) rc = -4;
  if (rc == 0) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) rc = -5;
  }
  if (rc == 0) {
    ctx_->ifindex = static_cast<int>(if_nametoindex(dev.c_str()));
    sockaddr_ll ll = arp_link(ctx_->ifindex);
    // if_nametoindex gives 0 for an unknown name, and a packet socket bound to index 0 would
    // listen on every interface, so 0 is refused before bind.
    if (ctx_->ifindex == 0 || bind(fd, reinterpret_cast<sockaddr*>(&ll), sizeof(ll)) != 0) rc = -7;
  }
  if (rc == 0) {
    ifreq ifr{};
    strncpy(ifr.ifr_name, dev.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFHWADDR, &ifr) != 0) rc = -8;
    else memcpy(ctx_->mac, ifr.ifr_hwaddr.sa_data, 6);
  }
  if (rc != 0) {
    // Logged before close, which may overwrite errno.
    log_printf(LOG_ERROR, LOG_MOD_PHN, "IPv4: Init Device %s failed (%d): %s\n", dev.c_str(), rc, strerror(errno));
    if (fd >= 0) close(fd);
    fd = -1;
    delete ctx_;
    ctx_ = nullptr;
    return rc;
  }
  device = dev;
  const unsigned char* m = ctx_->mac;
  log_printf(LOG_INFO, LOG_MOD_PHN, "IPv4: Init Device %s with mac %02X:%02X:%02X:%02X:%02X:%02X\n", dev.c_str(), m[0],
             m[1], m[2], m[3], m[4], m[5]);
  // Comes last so that the callback finds the socket, the MAC address and the device name in
  // place.
  setState(kDeviceInit);
  return 0;
}

// Checks both conditions before writing, so a refused address leaves the monitored one and
// remote_mac as they were.
bool IPv4Monitor::prepare(const str& text) {
  in_addr a{};
  if (ctx_ == nullptr) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Invalid Ctx or IP address\n");
    return false;
  }
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Invalid IPv4 address %s\n", text.c_str());
    return false;
  }
  memcpy(ctx_->ip, &a, 4);
  address = text;
  remote_mac = str();
  return true;
}

bool IPv4Monitor::StartDetection(const str& text) {
  if (!prepare(text)) return false;
  ctx_->probes_sent = 0;
  // The random delay keeps stations that start together from probing in step.
  startTimer(random_int(1, kProbeWaitMs));
  log_printf(LOG_INFO, LOG_MOD_PHN, "IPv4: Start Detection on %s, IP %s\n", device.c_str(), text.c_str());
  setState(kDetecting);
  return true;
}

bool IPv4Monitor::StartDefending(const str& text) {
  if (!prepare(text)) return false;
  // Drops a timer left over from a detection or an earlier conflict, which belongs to the previous
  // address.
  stopTimer();
  log_printf(LOG_INFO, LOG_MOD_PHN, "IPv4: Start Defending on %s, IP %s\n", device.c_str(), text.c_str());
  setState(kDefendNoConflict);
  return true;
}

void IPv4Monitor::Stop() {
  stopTimer();
  if (fd >= 0) close(fd);
  fd = -1;
  delete ctx_;
  ctx_ = nullptr;
  device = str();
  address = str();
  // The callback already sees fd -1 and empty device and address strings.
  setState(kDeviceNone);
}

void IPv4Monitor::startTimer(int ms) {
  if (own_timer_ != nullptr) {
    own_timer_->Start(ms, &on_own_timer, this);
  } else {
    timeout::start(timer_, __FILE__, __LINE__, __func__, ms, &on_timer, 0, this, nullptr);
  }
}

void IPv4Monitor::stopTimer() {
  if (own_timer_ != nullptr) {
    own_timer_->Stop();
  } else {
    timer_.stop();
  }
}

void IPv4Monitor::on_timer(void* self, void*) {
  auto* m = static_cast<IPv4Monitor*>(self);
  if (m->ctx_ == nullptr) return;
  if (m->state == kDetecting) {
    // Three expiries each send a probe, and the fourth finds probes_sent at 3 and reports no
    // conflict. The waits are up to 1 s, twice 1 to 2 s, then 2 s, so a quiet detection takes
    // about 4 to 7 s.
    if (m->ctx_->probes_sent < kProbeNum) {
      m->sendArp(true);
      ++m->ctx_->probes_sent;
      const int wait = m->ctx_->probes_sent < kProbeNum ? random_int(kProbeMinMs, kProbeMaxMs) : kAnnounceWaitMs;
      m->startTimer(wait);
      return;
    }
    m->setState(kDetectNoConflict);
  } else if (m->state == kDefendConflict) {
    // Reached when the interval has run out; each further claim calls startTimer again and so
    // prolongs the conflict.
    m->setState(kDefendNoConflict);
  }
}

void IPv4Monitor::SendAnnouncement() { sendArp(false); }

// An ARP request: a probe has sender address 0.0.0.0, an announcement our
// own address as sender and target (RFC 5227, 2.1.1 and 2.3).
void IPv4Monitor::sendArp(bool probe) {
  if (ctx_ == nullptr || fd < 0) return;
  unsigned char f[kArpFrameLength] = {0};
  memset(f, 0xff, 6);
  memcpy(f + 6, ctx_->mac, 6);
  f[12] = 0x08;
  f[13] = 0x06;
  f[14] = 0x00;
  f[15] = 0x01;  // Ethernet
  f[16] = 0x08;
  f[17] = 0x00;  // IPv4
  f[18] = 6;
  f[19] = 4;
  f[20] = 0x00;
  f[21] = 0x01;  // request
  memcpy(f + 22, ctx_->mac, 6);
  // Bytes 28 to 31 stay zero in a probe, so neighbours do not cache an address that is not yet
  // ours. The target MAC at 32 to 37 stays zero in both kinds.
  if (!probe) memcpy(f + 28, ctx_->ip, 4);
  memcpy(f + 38, ctx_->ip, 4);
  sockaddr_ll ll = arp_link(ctx_->ifindex);
  ll.sll_halen = 6;
  memset(ll.sll_addr, 0xff, 6);
  if (sendto(fd, f, sizeof(f), 0, reinterpret_cast<sockaddr*>(&ll), sizeof(ll)) < 0)
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "IPv4: sending ARP on %s failed: %s\n", device.c_str(), strerror(errno));
}

void IPv4Monitor::OnReadEvent() {
  if (fd < 0) return;
  unsigned char buf[1514];
  ssize_t n = recv(fd, buf, sizeof(buf), 0);
  if (n > 0) handleFrame(buf, static_cast<int>(n));
}

void IPv4Monitor::handleFrame(const unsigned char* f, int len) {
  if (ctx_ == nullptr || len < kArpFrameLength) return;
  // The operation field at 20 and 21 is not tested, so requests and replies both count as claims.
  // Longer frames pass too, as Ethernet pads short ones.
  if (f[12] != 0x08 || f[13] != 0x06 || f[14] != 0 || f[15] != 1 || f[16] != 0x08 || f[17] != 0 || f[18] != 6 ||
      f[19] != 4)
    return;
  const unsigned char* sender_mac = f + 22;
  const unsigned char* sender_ip = f + 28;
  const unsigned char* target_ip = f + 38;
  if (memcmp(sender_mac, ctx_->mac, 6) == 0) return;  // our own frame
  static const unsigned char zero[4] = {0, 0, 0, 0};
  const bool claims = memcmp(sender_ip, ctx_->ip, 4) == 0;
  // A station probing for our address has not taken it yet, so this matters only while detecting;
  // when defending, such a frame is ignored.
  const bool probes = memcmp(sender_ip, zero, 4) == 0 && memcmp(target_ip, ctx_->ip, 4) == 0 && f[21] == 1;
  int next = state;
  if (state == kDetecting && (claims || probes)) {
    // The first conflict ends the detection; the remaining probes are not sent, and a new
    // StartDetection is needed to try again.
    stopTimer();
    next = kDetectConflict;
  } else if ((state == kDefendNoConflict || state == kDefendConflict) && claims) {
    startTimer(kDefendIntervalMs);
    next = kDefendConflict;
  } else {
    return;
  }
  // Six pairs of digits and five colons make 17 characters, plus the terminator.
  char text[18];
  snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", sender_mac[0], sender_mac[1], sender_mac[2],
           sender_mac[3], sender_mac[4], sender_mac[5]);
  // Set before setState, because the callback logs it.
  remote_mac = text;
  setState(next);
}
