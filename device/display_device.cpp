// The display device over LPCP: changed 32x8 blocks as DISPLAY BITMAP.

#include "device/display_device.h"

#include "core/lpcp.h"
#include "core/lpcp_link.h"

// Turns display calls into LPCP requests on the shared link. A bitmap leaves as one request per
// changed block, each with its own CSeq; on and off copy a constant head, so the CSeq added here
// never touches it.
void DisplayDeviceLid::send_simple(const lpcp_writer& head) {
  lpcp_writer w = head;
  w.header("CSeq", link_.next_cseq());
  send_message(link_, w);
}

DisplayDevice* create_display_device(lpcp_link& link) { return new DisplayDeviceLid(link); }

void DisplayDeviceLid::DrawBitmap(const uint32_t* new_frame, uint32_t* old_frame) {
  // A row is four words, one per block column: k = 2, y = 8 covers words 34, 38, up to 62 and
  // gives Pos "64 8".
  for (int y = 0; y < 64; y += 8) {
    // The changed bits of the band's four columns of blocks.
    uint32_t changed[4] = {0, 0, 0, 0};
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 4; ++k) changed[k] |= new_frame[4 * (y + r) + k] ^ old_frame[4 * (y + r) + k];
    for (int k = 0; k < 4; ++k) {
      // An unchanged block uses up no CSeq.
      if (changed[k] == 0) continue;
      lpcp_writer w("DISPLAY BITMAP");
      w.header("Pos", str::format("%d %d", 32 * k, y));
      w.header("CSeq", link_.next_cseq_text());
      w.header("Size", "32 8");
      w.header("Content-Length", 32);
      str body;
      for (int r = 0; r < 8; ++r) {
        uint32_t word = new_frame[4 * (y + r) + k];
        // Updating the old frame here makes a repeated identical frame send nothing.
        old_frame[4 * (y + r) + k] = word;
        // High byte first whatever the host order; eight rows of four bytes make the declared 32.
        body.append(static_cast<char>(word >> 24));
        body.append(static_cast<char>(word >> 16));
        body.append(static_cast<char>(word >> 8));
        body.append(static_cast<char>(word));
      }
      send_message(link_, w, body);
    }
  }
}

// The value goes out as given, without clamping.
void DisplayDeviceLid::SetContrast(int value) {
  lpcp_writer w("DISPLAY CONTRAST");
  w.header("Value", value);
  w.header("CSeq", link_.next_cseq_text());
  send_message(link_, w);
}

// The request lines are written once; each request copies its line.
void DisplayDeviceLid::On() {
  static const lpcp_writer kHead(str("DISPLAY ON"));
  send_simple(kHead);
}

void DisplayDeviceLid::Off() {
  static const lpcp_writer kHead(str("DISPLAY OFF"));
  send_simple(kHead);
}
