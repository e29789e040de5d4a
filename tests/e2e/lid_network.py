#!/usr/bin/python3
"""lid boots in a network namespace of its own, as on the phone: it takes
a lease from dnsmasq (on the other end of a veth pair, in a second
namespace), configures eth0, hands the lease to phoneapp as
/tmp/network.xml and starts it. Needs root and ip netns; skips without.

Usage: lid_network.py LID PHONEAPP
"""
import os
import subprocess
import sys

from phone_e2e import Phone, SKIP, drive, phone_and_server_namespaces, quiet, read, verdict, wait

DNSMASQ = "/usr/sbin/dnsmasq"
IP = "/usr/sbin/ip"


def run(lid, phoneapp, work):
    tag = str(os.getpid())
    phone_ns, server_ns = "l33e" + tag, "l33f" + tag
    failures = []
    dnsmasq = None
    phone = None
    try:
        failed = phone_and_server_namespaces(phone_ns, server_ns, "10.33.0.1")
        if failed is not None:
            print("SKIP: cannot build network namespaces: " + failed)
            return SKIP
        log = open(os.path.join(work, "dnsmasq.log"), "wb")
        dnsmasq = subprocess.Popen(["ip", "netns", "exec", server_ns, DNSMASQ, "--no-daemon", "--user=root",
                                    "--conf-file=/dev/null", "--port=0", "--interface=srv0", "--bind-interfaces",
                                    "--log-dhcp", "--dhcp-range=10.33.0.50,10.33.0.59,255.255.255.0,2m",
                                    "--dhcp-leasefile=" + os.path.join(work, "leases"),
                                    "--dhcp-option=option:router,10.33.0.1",
                                    "--dhcp-option=option:dns-server,10.33.0.53",
                                    "--dhcp-option=option:domain-name,lab.test"],
                                   stdout=log, stderr=subprocess.STDOUT)
        if not wait(lambda: "DHCP, IP range" in read(os.path.join(work, "dnsmasq.log")), 10):
            failures.append("dnsmasq did not start")
            return verdict(failures, None, 0, phone)
        phone = Phone(lid, phoneapp, [("ipv4_conflict_detection", None, "off")], work,
                      prefix=[IP, "netns", "exec", phone_ns], env={"PHONE_NETWORK": "netns"})
        network = os.path.join(phone.root, "tmp", "network.xml")
        if not wait(lambda: "<ip_adr" in read(network), 40):
            failures.append("no network.xml with an address")
            return verdict(failures, None, 0, phone)
        xml = read(network)
        for expected in ['<netmask perm="RW">255.255.255.0</netmask>', '<gateway perm="RW">10.33.0.1</gateway>',
                         '<dns_server1 perm="RW">10.33.0.53</dns_server1>',
                         '<dns_domain perm="RW">lab.test</dns_domain>', '<ip_adr perm="RW">10.33.0.5']:
            if expected not in xml:
                failures.append("network.xml lacks %s: %s" % (expected, xml))
        address = xml.split('<ip_adr perm="RW">')[1].split("<")[0]
        shown = subprocess.run(["ip", "-n", phone_ns, "-4", "addr", "show", "eth0"], capture_output=True, text=True)
        if "inet %s/24" % address not in shown.stdout:
            failures.append("eth0 does not carry %s: %s" % (address, shown.stdout))
        if not phone.wait_ready(60):
            failures.append("phoneapp did not come up after the lease")
        if "DHCPACK(srv0) %s" % address not in read(os.path.join(work, "dnsmasq.log")):
            failures.append("dnsmasq did not acknowledge %s" % address)
        return verdict(failures, None, 0, phone)
    finally:
        if phone:
            phone.stop()
        if dnsmasq:
            dnsmasq.terminate()
            dnsmasq.wait()
        quiet("ip", "netns", "del", phone_ns)
        quiet("ip", "netns", "del", server_ns)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0 or quiet("ip", "netns", "list") != 0:
        print("SKIP: needs root and ip netns")
        return SKIP
    return drive("lid-network", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(DNSMASQ,))


if __name__ == "__main__":
    sys.exit(main())
