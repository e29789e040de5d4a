#pragma once
// Start-up steps around the phone application (watchdog, DF bit, jitter
// buffer, random seed, network services) and the reboot paths.

#include <cstdint>

#include "core/str.h"

extern int jitter_buffer_on;
extern int jitter_drop_depth_ms;
extern int jitter_wait_limit_ms;

void setup_watchdog();
// The time-out set at start: 1800 s while a firmware update is due (the
// settings update_host_f and firmware both set), else 960 s.
int watchdog_start_timeout_s();
void set_df_bit(bool enable);
void read_jitter_buffer_settings();
uint32_t make_random_seed(const str& mac);
void start_network_services(const str& mac);
void setup_switch_mac_table(const str& mac);
void reboot_now();
void reset_and_reboot();
void reboot_device();
// The board's restart (a host only ends lid's loop).
void restart_board();
str mac_from_boot_env();
// True once a reboot was asked for in host mode: the main loop ends.
bool lid_reboot_requested();
void lid_clear_reboot_request();
