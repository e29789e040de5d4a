// LPCP framing in the phone's receive path and a full-screen redraw with
// its flush. Times are per operation as Google Benchmark prints them; the
// large-body cases print the time per 1 KB read so that growth with the
// body size shows at once.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "core/log.h"
#include "device/canvas.h"
#include "device/display_device.h"
#include "phone/phone.h"

namespace {

struct quiet_phone {
  quiet_phone() {
    log_set_stderr(false);
    log_set_level(0);
    ph = new phone(nullptr);
    ph->display.reset(create_display_device(*ph));
    the_phone = ph;
  }
  ~quiet_phone() {
    the_phone = nullptr;
    delete ph;
  }
  phone* ph;
};

// 10,000 small messages handed over in one read.
void frame_10000_messages(benchmark::State& st) {
  quiet_phone q;
  str batch;
  for (int i = 0; i < 10000; ++i)
    batch += str::format("WARNING_INDICATOR LPCP/1.1\r\nTime: 1\r\nCSeq: %d\r\n\r\n", i + 1);
  for (auto _ : st) {
    q.ph->handle_lpcp(batch, -1);
    benchmark::DoNotOptimize(q.ph->lpcp_buffer);
  }
  st.SetItemsProcessed(st.iterations() * 10000);
}
BENCHMARK(frame_10000_messages)->Unit(benchmark::kMillisecond);

// One message with a body of `range(0)` KB arriving in 1 KB reads.
void large_body_in_1k_reads(benchmark::State& st) {
  quiet_phone q;
  int kb = static_cast<int>(st.range(0));
  str head = str::format("TUNNEL TCP PDU LPCP/1.1\r\nName: BENCH\r\nContent-Length: %d\r\n\r\n", kb * 1024);
  str chunk('b', 1024);
  double total_us = 0;
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    q.ph->handle_lpcp(head, -1);
    for (int i = 0; i < kb; ++i) q.ph->handle_lpcp(chunk, -1);
    total_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    if (!q.ph->lpcp_buffer.empty()) st.SkipWithError("message not framed");
  }
  // Stays flat when the framing is linear in the body size.
  st.counters["us_per_1k_read"] = total_us / (static_cast<double>(kb) * static_cast<double>(st.iterations()));
}
BENCHMARK(large_body_in_1k_reads)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// Eight lines of text over the whole screen, then the flush of every block.
void full_screen_redraw_and_flush(benchmark::State& st) {
  quiet_phone q;
  Canvas::LoadFonts();
  Canvas& canvas = q.ph->gui.display_component().canvas;
  int frame = 0;
  for (auto _ : st) {
    canvas.Clear();
    for (int row = 0; row < 8; ++row)
      canvas.DrawText(0, row * 8, 9, str::format("Line %d of frame %d: ABCDEFGHIJ", row, frame), (row + frame) % 2 == 1,
                      false, 128);
    canvas.Flush(q.ph->gui, false);
    ++frame;
  }
}
BENCHMARK(full_screen_redraw_and_flush)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
