#pragma once
// The phone's MAC address: from the kernel boot parameters ("ethaddr=" in
// /proc/cmdline), the boot-environment hook that lid installs, or the
// network device itself.

#include "core/str.h"

class MacAddress {
 public:
  // The boot-environment MAC text ("ethaddr", colons removed); lid installs
  // it. Null removes it.
  using BootEnvFn = str (*)();
  static void SetBootEnvHook(BootEnvFn fn);
  // Where the kernel boot parameters are read ("/proc/cmdline").
  static void SetBootParamsFile(const str& path);
  // Forgets the cached eth0 address.
  static void ClearCache();

  // Fills bytes with the device's MAC address. For "eth0": the cached
  // value when valid; else the kernel boot parameters; when those give no
  // valid MAC, the boot-environment hook; when the result is still invalid
  // or is the built-in fallback address, the network device. Other devices
  // are asked directly. True when a valid MAC was found.
  static bool Get(const str& device, unsigned char bytes[6]);
  // eth0's address as twelve upper-case hex digits; empty when none.
  static str GetEth0();

  // When the text contains ':', its first six ':'-separated fields joined,
  // cut to 12 characters; otherwise the text unchanged.
  static str RemoveColons(const str& text);
  // "00:11:22:aa:bb:cc", "00-11-22-AA-BB-CC" or twelve hex digits.
  static bool Parse(const str& text, unsigned char bytes[6]);
  // Upper-case hex, with ':' between the bytes when asked.
  static str ToText(const unsigned char bytes[6], bool colons);
  // Not all zero and not a group (multicast or broadcast) address.
  static bool IsValid(const unsigned char bytes[6]);
};
