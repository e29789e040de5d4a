#!/bin/sh
# Runs one test in a network namespace of its own (its loopback brought
# up) where one can be made, so that the ports of tests running at the
# same time never meet; inside, E2E_NETNS=1 tells the test so. Elsewhere,
# or when E2E_OWN_NETWORK is set (to try the tests as on a host that makes
# no namespaces), it runs on the host's network. The loopback also gets a
# documentation address, so that resolvers asking for a configured IPv4
# address (AI_ADDRCONFIG: tftpd-hpa) find one.
if [ -z "$E2E_OWN_NETWORK" ] && [ -z "$E2E_NETNS" ] && unshare --net true 2>/dev/null; then
  ip=$(command -v ip || echo /usr/sbin/ip)
  E2E_NETNS=1 exec unshare --net sh -c \
    '"$0" link set lo up && "$0" addr add 192.0.2.1/32 dev lo && exec "$@"' "$ip" "$@"
fi
exec "$@"
