#pragma once
// The display seen from phoneapp: the frame buffer's changed 32x8 blocks
// travel to lid as "DISPLAY BITMAP" requests.

#include <cstdint>

#include "core/lpcp_link.h"
#include "core/str.h"

class lpcp_writer;

class Devices {
 public:
  virtual ~Devices() = default;
};

class DisplayDevice : public Devices {
 public:
  // Sends every 32x8 block in which the frames differ and copies it into
  // the old frame (256 words each, the frame layout of the canvas).
  virtual void DrawBitmap(const uint32_t* new_frame, uint32_t* old_frame) = 0;
  virtual void SetContrast(int value) = 0;
  virtual void On() = 0;
  virtual void Off() = 0;
};

class DisplayDeviceLid : public DisplayDevice {
 public:
  // The requests go over the link, which outlives the device.
  explicit DisplayDeviceLid(lpcp_link& link) : link_(link) {}
  void DrawBitmap(const uint32_t* new_frame, uint32_t* old_frame) override;
  void SetContrast(int value) override;
  void On() override;
  void Off() override;

 private:
  void send_simple(const lpcp_writer& head);
  lpcp_link& link_;
};

// The display device of phoneapp: DisplayDeviceLid over the link.
DisplayDevice* create_display_device(lpcp_link& link);
