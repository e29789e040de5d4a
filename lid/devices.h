#pragma once
// lid's devices: the display with its 32x8 tiles, text and animations,
// contrast, backlight and LEDs, the DSP (the media engine's software DSP
// on a host), key remapping, the expansion module and factory test on the
// serial line (lid/dev_serial.h), and the Ethernet switch. On a host the
// display picture is $PHONE_ROOT/tmp/display.pbm and the LED states
// $PHONE_ROOT/tmp/leds.txt.

#include <cstdint>

#include "core/str.h"

// Display: 128x64 pixels, 6x9 text cells.
void lcd_open(const str& device);
int lcd_fd();
void lcd_clear();
void lcd_draw_text(int column, int row, const str& text);
void lcd_draw_bitmap(int x, int y, int w, int h, const str& bytes);
void lcd_flush();
// Between hold and release (they nest) the host display file is written
// once, at the release, for all the flushes in between.
void lcd_hold_commits();
void lcd_release_commits();
void lcd_flush_items();
void lcd_set_contrast(int value);
void lcd_set_backlight(bool on);
// An LED on, off or blinking with a period in ms; `colour` is the name
// the request gave ("red", "green_orange"...), empty for none. A name of
// anything but letters and underscores is taken as none.
void lcd_set_led(const str& led, const str& state, int period, const str& colour = str());
int lcd_contrast();
// A running display animation: the w x h frames (bitmaps as for
// lcd_draw_bitmap, one after the other) shown in turn every period ms
// until lcd_flush_items blanks the block.
void lcd_animation_start(int x, int y, int w, int h, const str& frames, int period);
int lcd_animation_count();
// The key bus code reports the LED word it sent (for the host LED file).
void leds_local_word_sent(int word);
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
bool dtmf_sequence_active();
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
void set_key_remap(int key, int value);
// Reads one key press for the waits that run outside the main loop (update,
// DHCP): the key's code and its remapped key; false when none is waiting.
// On a host the key FIFO is read (releases and hook lines are skipped); a
// device keypad read is not built.
bool keypad_read_key(int& scan_code, int& key);
// The next key release (its remapped key) for the key waits of the update
// and the start-up; false when none is waiting. On a host a FIFO line of a
// key name counts as press and release, "<name> UP" as the release.
bool keypad_next_release(int& key);
// The key character of a remapping setting's key name ("f1", "volume up",
// "#"); -1 for an unknown name.
int key_by_remap_name(const str& name);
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
void ethernet_link_poll_stop();

// Flash.
unsigned crc32_update(unsigned previous, const char* bytes, unsigned length);
// MEMGETINFO, then MEMERASE of `count` erase blocks from `offset` (the
// whole device for a negative count): 0, or a negative errno value (a
// failing MEMGETINFO included).
int mtd_erase(int fd, long offset, long count, int flags);
