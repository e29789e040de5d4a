#pragma once
// lid's devices (display, LEDs, DSP, switch, expansion module, factory
// test) as far as the process, link and request code uses them. The host
// display and LEDs are built here on the platform layer; the DSP, switch,
// key remapping and expansion module are the devices issue's and only
// record what they are given.

#include <cstdint>

#include "core/str.h"

// Display: 128x64 pixels, 6x9 text cells.
void lcd_open(const str& device);
int lcd_fd();
void lcd_clear();
void lcd_draw_text(int column, int row, const str& text);
void lcd_draw_bitmap(int x, int y, int w, int h, const str& bytes);
void lcd_flush();
void lcd_flush_items();
void lcd_set_contrast(int value);
void lcd_set_backlight(bool on);
void lcd_set_led(const str& led, const str& state, int period);
void call_timer_reset();
// The text last drawn on a row (host display; rows 0 to 6).
str lcd_row_text(int row);
bool lcd_pixel(int x, int y);

// DSP and audio paths.
void dsp_init();
int dsp_audio_device();
void dsp_set_audio_device(int kind, int route);
int dsp_audio_mode();
void dsp_set_audio_mode(int mode);
void dsp_play_tone(int on, int slot, int frequency, int on_ms, int frequency2, int off_ms);
void dsp_set_output_level(int level);
void dsp_set_volume(int level);
void dsp_dtmf_key(bool press, int key);
void dtmf_play_sequence(const str& text);
void voice_command_read(int fd);
void voice_channel_read(int channel, int fd);

// Port lines of the display device (the key bus): ioctls on the phone;
// a host has no port lines (-1 for a read, nothing done otherwise).
void port_pin_direction(int port, int line, int output);
void port_pin_write(int port, int line, int level);
int port_pin_read(int port, int line);

// Keys, expansion module, factory test.
void load_key_remapping();
int remap_key(int key);
void factory_test_mode();
void ext_module_init();
void expansion_module_set_version(int version);

// Switch.
void reset_switch_mac_table();
void add_switch_mac_entries(const str& mac);
void add_fixed_mac_entries();
void switch_set_ports(int port, int speed, int duplex);
void switch_report_properties(int port);
void ethernet_link_poll_start();

// Flash.
unsigned crc32_update(unsigned previous, const char* bytes, unsigned length);
int mtd_erase(int fd, long offset, long count, int flags);
