#include "sim_board.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include "console.h"
#include "text.h"

namespace velmarin::boardsim {
namespace {

// Reads per wake-up: a tool flooding one board cannot starve the other boards or stdin.
constexpr int kMaxReadsPerWake = 16;
// Noise leaves in bursts no more often than this; the burst size keeps the average rate.
constexpr double kNoiseBurstPeriodS = 0.005;
constexpr auto kNoiseMaxCatchUp = std::chrono::milliseconds(100);
// An EEPROM save on the board: 46 byte writes of about 3.3 ms each.
constexpr auto kSavePause = std::chrono::milliseconds(150);

TimePoint after_seconds(TimePoint t, double seconds) {
  return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::size_t noise_burst_size(double rate) {
  return static_cast<std::size_t>(std::max(1.0, std::ceil(rate * kNoiseBurstPeriodS)));
}

}  // namespace

bool load_start_params(const BoardOptions& options, const std::string& eeprom_path, Params* out,
                       std::string* error) {
  Params params = options.factory ? Params::factory() : Params::defaults();
  if (!options.factory && load_params(eeprom_path, &params, error) == LoadResult::kFailed) {
    return false;
  }
  for (const ParamOverride& p : options.params) params.set(p.key, p.value);
  *out = params;
  return true;
}

SimBoard::SimBoard(BoardOptions options, Folders folders, const Params& params, std::uint64_t seed,
                   TimePoint now)
    : options_(std::move(options)),
      folders_(std::move(folders)),
      stored_(params),
      model_(params, options_.start_disabled, now, options_.motor),
      decoder_(options_.lenient_frames),
      gate_(options_.read_bps, now),
      rng_(seed) {
  if (options_.unplug_after_s) unplug_at_ = after_seconds(now, *options_.unplug_after_s);
}

std::string SimBoard::link_path() const {
  return folders_.port_dir + "/" + name();
}

std::string SimBoard::eeprom_path() const {
  return folders_.eeprom_dir + "/" + name() + ".eeprom";
}

bool SimBoard::start(TimePoint now, std::string* error) {
  if (!rx_log_.open(folders_.log_dir + "/boardsim_" + name() + "_rx.csv", error)) return false;
  return plug(now, error);
}

bool SimBoard::plug(TimePoint now, std::string* error) {
  link_ = PtyLink::open(link_path(), error);
  if (!link_) return false;
  decoder_.reset();
  arm_dropped_answers();  // a board plugged in has not answered anything yet
  write_error_reported_ = false;
  print_line(name() + " " + link_->device() + " " + link_->link_path());
  next_noise_.reset();
  schedule_noise(now);
  return true;
}

void SimBoard::unplug() {
  link_.reset();
  delayed_.clear();  // answers in flight die with the cable
  held_.clear();
  next_noise_.reset();
  print_line(name() + " unplugged");
}

void SimBoard::cancel_schedule() {
  unplug_at_.reset();
  replug_at_.reset();
}

bool SimBoard::wants_input(TimePoint now) {
  return link_ && held_.empty() && gate_.allowance(now) > 0;
}

void SimBoard::on_readable(TimePoint now) {
  std::uint8_t buf[PtyLink::kMaxRead];
  for (int i = 0; i < kMaxReadsPerWake && link_ && handle_held(now); ++i) {
    const std::size_t allowed = std::min(gate_.allowance(now), sizeof buf);
    if (allowed == 0) return;
    const PtyLink::ReadResult got = link_->read(buf, allowed);
    switch (got.kind) {
      case PtyLink::ReadResult::Kind::kNothing:
        return;
      case PtyLink::ReadResult::Kind::kOpened:
        on_open(now);
        break;
      case PtyLink::ReadResult::Kind::kData:
        gate_.consumed(got.size);
        take(QByteArrayView(buf, static_cast<qsizetype>(got.size)), now);
        break;
      case PtyLink::ReadResult::Kind::kFailed:
        // With our own slave descriptor open the master neither hangs up nor fails; if it does
        // anyway, unplugging keeps poll() from reporting it again and again.
        print_error(errno_message(name() + ": pseudo-terminal read failed; unplugging"));
        unplug();
        return;
    }
  }
}

// Every frame is logged when the board reads it, also while it is booting and drops it.
void SimBoard::take(QByteArrayView bytes, TimePoint now) {
  if (booting_until_ && now >= *booting_until_) {
    booting_until_.reset();
    decoder_.reset();  // the firmware starts with an empty buffer
  }
  std::vector<Frame> frames;
  decoder_.feed(bytes, &frames);
  for (const Frame& frame : frames) {
    rx_log_.append(frame);
    if (!booting_until_) held_.push_back(frame);
  }
  handle_held(now);
}

// Handles what was read, in order, until an EEPROM save keeps the board busy. True when
// nothing is left waiting.
bool SimBoard::handle_held(TimePoint now) {
  while (!held_.empty()) {
    if (busy_until_ && now < *busy_until_) return false;
    busy_until_.reset();
    const Frame frame = held_.front();
    held_.pop_front();
    handle_frame(frame, now);
  }
  return true;
}

void SimBoard::handle_frame(const Frame& frame, TimePoint now) {
  if (frame.id == 'r' && frame.v1 == 'd') {
    const auto answer = answer_for(frame.v2, now);
    if (!answer) return;
    if (options_.delay_ms == 0) {
      send(*answer);
    } else if (delayed_.size() < kMaxDelayed) {
      delayed_.emplace_back(now + std::chrono::milliseconds(options_.delay_ms), *answer);
    }
    return;
  }
  if (frame.id == 's' && frame.v1 == 'a' && frame.v2 == 'v') {
    store(now);
    return;
  }
  model_.apply(frame, now);  // unknown frames are ignored, as the board does
}

void SimBoard::on_open(TimePoint now) {
  if (options_.reset_on_open_ms) {
    // What the board had not saved is gone; so is whatever it had read or meant to send.
    booting_until_ = now + std::chrono::milliseconds(*options_.reset_on_open_ms);
    model_.restart(stored_, now);
    held_.clear();
    busy_until_.reset();
    delayed_.clear();
    decoder_.reset();
  }
  arm_dropped_answers();
  if (options_.stall_read_ms > 0)
    gate_.block_until(now + std::chrono::milliseconds(options_.stall_read_ms));
}

void SimBoard::arm_dropped_answers() {
  drop_armed_.reset();
  if (options_.drop_first_answer_all) drop_armed_.set();
  for (const char id : options_.drop_first_answer) drop_armed_.set(static_cast<std::uint8_t>(id));
}

void SimBoard::stall(int ms, TimePoint now) {
  gate_.unblock();
  if (ms > 0) gate_.block_until(now + std::chrono::milliseconds(ms));
}

std::optional<Frame> SimBoard::answer_for(std::uint8_t id, TimePoint now) {
  if (options_.silent) return std::nullopt;
  const auto never = std::find_if(options_.never_answer.begin(), options_.never_answer.end(),
                                  [id](char c) { return static_cast<std::uint8_t>(c) == id; });
  if (never != options_.never_answer.end()) return std::nullopt;
  std::optional<Frame> answer;
  for (auto it = options_.answers.rbegin(); it != options_.answers.rend() && !answer; ++it) {
    if (it->id == id) answer = Frame{id, it->v1, it->v2};
  }
  if (!answer) answer = model_.read(id, now);
  // The board answered (a `Z` count restarts); the answer is lost on its way.
  if (answer && drop_armed_.test(id)) {
    drop_armed_.reset(id);
    return std::nullopt;
  }
  return answer;
}

void SimBoard::store(TimePoint now) {
  stored_ = model_.params();
  busy_until_ = now + kSavePause;
  gate_.block_until(*busy_until_);
  std::string error;
  if (!save_params(eeprom_path(), stored_, &error)) print_error(name() + ": " + error);
}

void SimBoard::send(const Frame& frame) {
  const std::uint8_t bytes[kFrameSize] = {kFrameStart, frame.id, frame.v1, frame.v2, kFrameEnd};
  write_or_drop(bytes, sizeof bytes);
}

// The tool may not be reading (or not connected at all): once the pseudo-terminal's queue is
// full the bytes are lost, as on a real serial line, rather than stalling every board.
bool SimBoard::write_or_drop(const std::uint8_t* data, std::size_t size) {
  if (!link_) return false;
  ssize_t n = 0;
  do {
    n = ::write(link_->master_fd(), data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && !write_error_reported_) {
    write_error_reported_ = true;
    print_error(errno_message(name() + ": pseudo-terminal write failed"));
  }
  return n == static_cast<ssize_t>(size);
}

void SimBoard::schedule_noise(TimePoint now) {
  const double rate = options_.noise_bytes_per_s;
  if (rate <= 0 || !link_) {
    next_noise_.reset();
    return;
  }
  // Bursts at exponentially distributed gaps: random timing with the requested mean rate. Each
  // gap counts from the previous burst's due time, not from the (always somewhat late) wake-up,
  // or the rate would come out low; after a long stall it starts afresh instead of catching up.
  std::exponential_distribution<double> gap(rate / static_cast<double>(noise_burst_size(rate)));
  TimePoint from = next_noise_.value_or(now);
  if (now - from > kNoiseMaxCatchUp) from = now;
  next_noise_ = after_seconds(from, gap(rng_));
}

void SimBoard::write_noise() {
  std::vector<std::uint8_t> bytes(noise_burst_size(options_.noise_bytes_per_s));
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng_));
  write_or_drop(bytes.data(), bytes.size());
}

void SimBoard::run_timers(TimePoint now) {
  if (unplug_at_ && now >= *unplug_at_) {
    unplug_at_.reset();
    if (plugged()) {
      unplug();
      if (options_.replug_after_s) replug_at_ = after_seconds(now, *options_.replug_after_s);
    }
  }
  if (replug_at_ && now >= *replug_at_) {
    replug_at_.reset();
    std::string error;
    if (!plugged() && !plug(now, &error)) print_error(name() + ": replug failed: " + error);
  }
}

void SimBoard::service(TimePoint now) {
  run_timers(now);
  handle_held(now);
  while (!delayed_.empty() && delayed_.front().first <= now) {
    send(delayed_.front().second);
    delayed_.pop_front();
  }
  if (next_noise_ && now >= *next_noise_) {
    write_noise();
    schedule_noise(now);
  }
}

std::optional<TimePoint> SimBoard::next_due(TimePoint now) const {
  std::optional<TimePoint> due;
  const auto consider = [&due](const std::optional<TimePoint>& t) {
    if (t && (!due || *t < *due)) due = t;
  };
  consider(unplug_at_);
  consider(replug_at_);
  consider(next_noise_);
  if (!delayed_.empty()) consider(delayed_.front().first);
  if (!held_.empty()) consider(busy_until_);
  if (link_) consider(gate_.reopens(now));
  return due;
}

}  // namespace velmarin::boardsim
