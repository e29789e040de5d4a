#pragma once
// Whether lid may work on the network interfaces it sees. On the phone it
// always may. In host mode (PHONE_ROOT set) the host's own network is left
// alone: interface ioctls, raw sockets and link-level frames are skipped,
// unless PHONE_NETWORK is "netns" and the process runs in a network
// namespace that `ip netns` made (named in /run/netns, not process 1's),
// as the tests that build namespaces with veth pairs do.

namespace platform {

bool network_owned();

// Re-reads PHONE_NETWORK and the namespace (tests switch between cases).
void reload_network();

}  // namespace platform
