#pragma once
// IPv4Monitor: ARP duplicate-address detection and defence (RFC 5227) on
// one network device. Detection sends three probes (the first after a
// random 1 to 1000 ms, then 1 to 2 s apart) and reports "detect no
// conflict" 2 s after the last; another station that claims the address,
// or probes for it while we detect, gives "detect conflict". While
// defending, a claim by another station gives "defend conflict" and, 10 s
// later, "defend no conflict" again.
//
// The owner polls `fd` and calls OnReadEvent when it is readable.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/str.h"

struct IPv4MonitorContext;

// The monitor's one timer. Without one the monitor uses a timer of the
// event loop; lid, which has a timer queue of its own, gives its own.
class IPv4MonitorTimer {
 public:
  using fire_fn = void (*)(void* monitor);
  virtual ~IPv4MonitorTimer() = default;
  virtual void Start(int ms, fire_fn fire, void* monitor) = 0;
  virtual void Stop() = 0;
};

class IPv4Monitor {
 public:
  enum State {
    kDeviceNone,
    kDeviceInit,
    kDetecting,
    kDetectConflict,
    kDetectNoConflict,
    kDefendConflict,
    kDefendNoConflict,
  };
  // Called with the monitor after every change of state.
  using state_fn = void (*)(IPv4Monitor* monitor);

  explicit IPv4Monitor(state_fn on_state, IPv4MonitorTimer* timer = nullptr);
  ~IPv4Monitor();
  IPv4Monitor(const IPv4Monitor&) = delete;
  IPv4Monitor& operator=(const IPv4Monitor&) = delete;

  // 0 on success (state "device init"); -1 already initialised on that
  // device, -2 empty device, -3 no memory, -4 socket, -5 non-blocking,
  // -7 bind, -8 reading the MAC address.
  int Init(const str& device);
  // False when not initialised or the text is no IPv4 address.
  bool StartDetection(const str& address);
  bool StartDefending(const str& address);
  // One ARP announcement of the monitored address.
  void SendAnnouncement();
  // Reads one ARP frame from the socket and applies it.
  void OnReadEvent();
  // State "device none", timer stopped, socket closed, context freed,
  // device and address forgotten.
  void Stop();
  const char* StateName() const { return StateName(state); }
  static const char* StateName(int state);

  // Read by the users.
  str device;
  str address;
  str remote_mac;  // "%02X:%02X:%02X:%02X:%02X:%02X" of the conflicting station
  int fd = -1;
  int state = kDeviceNone;

 private:
  static void on_timer(void* self, void*);
  static void on_own_timer(void* self) { on_timer(self, nullptr); }
  void startTimer(int ms);
  void stopTimer();
  void setState(int next);
  void sendArp(bool probe);
  void handleFrame(const unsigned char* frame, int len);
  bool prepare(const str& text);

  state_fn on_state_;
  IPv4MonitorContext* ctx_ = nullptr;
  timeout timer_;
  IPv4MonitorTimer* own_timer_ = nullptr;
};

// The conflict monitor of phoneapp on its network device ("eth0" unless
// set): polled by the event loop.
void ipv4_conflict_set_device(const str& device);
// Detect only, or defend the address.
void ipv4_conflict_start_defending(const str& address, bool detect_only);
void ipv4_conflict_stop_defending();
// Marks a conflict seen elsewhere (a static address lid found in use).
void ipv4_conflict_set_seen();
// True when a conflict was seen or the monitor is defending against one.
bool ipv4_conflict_detected();
