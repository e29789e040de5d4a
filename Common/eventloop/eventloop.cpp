#include "Common/eventloop/eventloop.h"

#include <errno.h>
#include <poll.h>
#include <string.h>

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"

namespace {

Pollset* poll_list = nullptr;
int poll_list_size = 0;
bool table_dirty = true;

pollfd* table = nullptr;
Pollset** owners = nullptr;
int table_size = 0;
int table_capacity = 0;

uint64_t passes = 0;
uint64_t callbacks_run = 0;
uint64_t timers_run = 0;
uint64_t task_mon_lines = 0;
uint64_t loop_mon_lines = 0;

}  // namespace

void EventLoop::rebuildTable() {
  // The old slots are released before the table may be replaced.
  for (int i = 0; i < table_size; ++i)
    if (owners[i] != nullptr) owners[i]->slot_ = -1;
  table_size = 0;
  if (poll_list_size > table_capacity) {
    delete[] table;
    delete[] owners;
    table_capacity = poll_list_size + 16;
    table = new pollfd[table_capacity];
    owners = new Pollset*[table_capacity];
  }
  for (Pollset* p = poll_list; p != nullptr; p = p->next_) {
    if (!p->enabled_ || p->fd_ < 0) continue;
    table[table_size].fd = p->fd_;
    table[table_size].events = p->events_;
    table[table_size].revents = 0;
    owners[table_size] = p;
    p->slot_ = table_size;
    ++table_size;
  }
  table_dirty = false;
}

Pollset::Pollset() {
  next_ = poll_list;
  if (poll_list) poll_list->prev_ = this;
  poll_list = this;
  ++poll_list_size;
}

Pollset::~Pollset() {
  if (slot_ >= 0) owners[slot_] = nullptr;  // a later callback of this pass skips it
  if (prev_) prev_->next_ = next_;
  else poll_list = next_;
  if (next_) next_->prev_ = prev_;
  --poll_list_size;
  table_dirty = true;
}

void Pollset::changed() {
  table_dirty = true;
  if (slot_ >= 0 && (!enabled_ || fd_ < 0)) {
    owners[slot_] = nullptr;
    slot_ = -1;
  }
}

void Pollset::setFd(int fd) {
  if (fd == fd_) return;
  if (slot_ >= 0) {
    owners[slot_] = nullptr;
    slot_ = -1;
  }
  fd_ = fd;
  changed();
}

void Pollset::setEvents(short events) {
  if (events == events_) return;
  events_ = events;
  if (slot_ >= 0) table[slot_].events = events;  // takes effect at the next poll
  else changed();
}

void Pollset::setCallback(callback cb, void* arg) {
  cb_ = cb;
  arg_ = arg;
}

void Pollset::enable(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  changed();
}

bool EventLoop::pass(int max_wait_ms) {
  ++passes;
  const int64_t start = clock_now_ms();
  timers_run += static_cast<uint64_t>(timeout::runDue());

  if (table_dirty) rebuildTable();
  int64_t wait = timeout::msToNext();
  if (max_wait_ms >= 0 && (wait < 0 || wait > max_wait_ms)) wait = max_wait_ms;
  if (wait > 0x7fffffff) wait = 0x7fffffff;
  if (clock_is_manual() && wait != 0) {
    // The manual clock does not move while poll sleeps.
    wait = max_wait_ms >= 0 ? max_wait_ms : 0;
  }

  int ready = poll(table, static_cast<nfds_t>(table_size), static_cast<int>(wait));
  if (ready < 0) {
    if (errno == EINTR) return true;
    log_printf(LOG_ERROR, LOG_MOD_PHN, "EventLoop: poll failed: %s\n", strerror(errno));
    return false;
  }

  for (int i = 0; ready > 0 && i < table_size; ++i) {
    if (table[i].revents == 0) continue;
    --ready;
    Pollset* p = owners[i];
    if (p == nullptr || p->cb_ == nullptr) continue;  // gone or changed during this pass
    p->revents_ = table[i].revents;
    table[i].revents = 0;
    const int64_t t0 = clock_now_ms();
    p->cb_(p, p->arg_);
    ++callbacks_run;
    const int64_t took = clock_now_ms() - t0;
    if (took > kTaskMonMs) {
      ++task_mon_lines;
      log_printf(LOG_WARN, LOG_MOD_PHN, "TaskMon: fd %d callback took %ld ms\n", table[i].fd,
                 static_cast<long>(took));
    }
  }

  // A pass may take its poll time-out; more than 200 ms beyond is logged.
  const int64_t took = clock_now_ms() - start;
  if (wait >= 0 && took - wait > kLoopMonMs) {
    ++loop_mon_lines;
    log_printf(LOG_WARN, LOG_MOD_PHN, "LoopMon: pass took %ld ms, time-out %ld ms\n", static_cast<long>(took),
               static_cast<long>(wait));
  }
  return true;
}

int EventLoop::run(int* stop) {
  while (stop == nullptr || *stop == 0) {
    if (!pass(-1)) return -1;
  }
  return 0;
}

int EventLoop::pollListSize() { return poll_list_size; }
int EventLoop::pollTableSize() {
  if (table_dirty) rebuildTable();
  return table_size;
}
uint64_t EventLoop::passCount() { return passes; }

str EventLoop::statistics() {
  str out = str::format("Polllist size: %d\r\nPolltable size: %d\r\n", poll_list_size, table_size);
  out += str::format("Loop passes: %lu\r\nCallbacks: %lu\r\nTimers fired: %lu\r\nTimers queued: %d\r\n",
                     static_cast<unsigned long>(passes), static_cast<unsigned long>(callbacks_run),
                     static_cast<unsigned long>(timers_run), timeout::count());
  out += str::format("TaskMon lines: %lu\r\nLoopMon lines: %lu\r\n", static_cast<unsigned long>(task_mon_lines),
                     static_cast<unsigned long>(loop_mon_lines));
  return out;
}
