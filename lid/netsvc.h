#pragma once
// lid's network services (DHCP, VLAN, LLDP-MED, 802.1X, ICMP and packet
// capture, firmware update) as far as the process and link code calls
// them. They are the network issue's; on this host the interface calls
// are privileged and are logged and skipped.

#include <sys/select.h>

#include "core/str.h"

void dhcp_configure_interface(const str& address, const str& netmask, const str& gateway,
                              const str& interface);
void show_flash_result(int result, int error, const str& text, bool wait_for_key);
int flash_step_result(int result, int error, const str& text, int level);
void init_mac_setting();
int dhcp_start();
bool dhcp_inform_pending();
int dhcp_fd();
void dhcp_handle_answer(const str& datagram);
void check_update();
void icmp_set_listen_port(int port);
int icmp_listen_port();
void icmp_add_to_read_set(fd_set& read_set, int& highest);
void icmp_receive(const fd_set& read_set);
void pcap_open_socket();
void pcap_close_socket();
void pcap_add_to_read_set(fd_set& read_set, int& highest);
void pcap_receive(const fd_set& read_set);
void eapol_open_socket(const str& interface);
int eapol_fd();
void eap_handle_request(const str& frame);
bool eap_md5_result(const str& user, const str& password);
void lldp_open_socket(const str& interface);
int lldp_fd();
void lldp_receive(const str& frame);
void lldp_build_advertisement();
bool lldp_load_settings(int& vlan, int& priority, int& dscp);
void lldp_clear_settings();
bool lldp_policy_learnt();
int ipv4_monitor_fd();
void ipv4_monitor_read();
void ipv4_monitor_stop();
void interface_bring_up(const str& interface);
void setup_vlan_interface();
void set_accept_redirects();
void settings_file_list(int flag);
void wait_any_key();
