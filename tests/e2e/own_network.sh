#!/bin/sh
# Runs one end-to-end test in a network namespace of its own (its loopback
# brought up) where one can be made, so that the ports of tests running at
# the same time never meet; elsewhere it runs on the host's network.
if [ -z "$E2E_OWN_NETWORK" ] && unshare --net true 2>/dev/null; then
  ip=$(command -v ip || echo /usr/sbin/ip)
  E2E_OWN_NETWORK=1 exec unshare --net sh -c '"$0" link set lo up && exec "$@"' "$ip" "$@"
fi
exec "$@"
