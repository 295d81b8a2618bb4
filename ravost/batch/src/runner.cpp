#include "ravost/batch/runner.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ravost::batch {

namespace {

constexpr std::size_t kReadSize = 1 << 20;

// A run of whole lines and the number of its first line.
struct Chunk {
  std::uint64_t seq = 0;
  std::uint64_t firstLine = 0;
  std::string text;  // lines, each ended by '\n'
};

struct Result {
  std::string text;
  std::uint64_t lines = 0;
  std::uint64_t failed = 0;
};

Result Process(const Chunk& chunk, const Handler& handler) {
  Result r;
  r.text.reserve(chunk.text.size() * 6);  // results are a few times longer than cases
  std::size_t pos = 0;
  std::uint64_t number = chunk.firstLine;
  while (pos < chunk.text.size()) {
    const std::size_t end = chunk.text.find('\n', pos);
    std::string_view line(chunk.text.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!handler(line, number, r.text)) ++r.failed;
    r.text += '\n';
    ++r.lines;
    ++number;
    pos = end + 1;
  }
  return r;
}

// Reads the input and cuts it into chunks of whole lines.
class Reader {
 public:
  Reader(int fd, std::size_t chunkLines, std::uint64_t firstLine)
      : fd_(fd), chunkLines_(chunkLines), nextLine_(firstLine) {}

  // The next chunk, or nullopt at the end (or on a read error: see error()).
  std::optional<Chunk> Next() {
    for (;;) {
      // Cut as many lines as the chunk takes from what is buffered.
      std::size_t pos = start_, lines = 0, cut = std::string::npos;
      while (lines < chunkLines_) {
        const std::size_t nl = buffer_.find('\n', pos);
        if (nl == std::string::npos) break;
        pos = nl + 1;
        cut = pos;
        ++lines;
      }
      if (lines == chunkLines_ || (eof_ && cut != std::string::npos)) return Take(cut, lines);
      if (eof_) {
        if (start_ < buffer_.size()) {  // a last line without its line end
          buffer_ += '\n';
          return Take(buffer_.size(), 1);
        }
        return std::nullopt;
      }
      Fill();
    }
  }

  std::uint64_t bytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
  const std::string& error() const { return error_; }

 private:
  Chunk Take(std::size_t cut, std::size_t lines) {
    Chunk c;
    c.seq = seq_++;
    c.firstLine = nextLine_;
    c.text.assign(buffer_, start_, cut - start_);
    nextLine_ += lines;
    start_ = cut;
    return c;
  }

  void Fill() {
    if (start_ > 0) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kReadSize);
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data() + old, kReadSize);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      error_ = std::strerror(errno);
      n = 0;
    }
    buffer_.resize(old + static_cast<std::size_t>(n));
    bytesRead_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    if (n == 0) eof_ = true;
  }

  int fd_;
  std::size_t chunkLines_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool eof_ = false;
  std::uint64_t seq_ = 0;
  std::uint64_t nextLine_;
  std::atomic<std::uint64_t> bytesRead_ = 0;  // read by the writer for the progress bar
  std::string error_;
};

// "[#####.....]  42%  120k lines/s  0:12 left" on standard error, at most 5 times a
// second, wiped at the end.
class ProgressBar {
 public:
  ProgressBar(bool on, std::uint64_t totalBytes) : on_(on), total_(totalBytes), start_(Clock::now()) {}
  ~ProgressBar() {
    if (on_ && shown_) std::fputs("\r\033[K", stderr);
  }
  void Update(std::uint64_t lines, std::uint64_t bytes) {
    if (!on_) return;
    const auto now = Clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? lines / seconds : 0;
    char rateText[32];
    if (rate >= 1e6)
      std::snprintf(rateText, sizeof rateText, "%.2fM", rate / 1e6);
    else if (rate >= 1e3)
      std::snprintf(rateText, sizeof rateText, "%.0fk", rate / 1e3);
    else
      std::snprintf(rateText, sizeof rateText, "%.0f", rate);
    char line[160];
    if (total_ > 0) {
      const double f = std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total_));
      const int filled = static_cast<int>(f * 30);
      const double left = f > 0 ? seconds * (1 - f) / f : 0;
      std::snprintf(line, sizeof line, "\r[%-30.*s] %3d%%  %s lines/s  %d:%02d left\033[K", filled,
                    "##############################", static_cast<int>(f * 100), rateText,
                    static_cast<int>(left + 0.5) / 60, static_cast<int>(left + 0.5) % 60);
    } else {
      std::snprintf(line, sizeof line, "\r%llu lines  %s lines/s\033[K", static_cast<unsigned long long>(lines),
                    rateText);
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool on_;
  std::uint64_t total_;
  Clock::time_point start_, last_;
  bool shown_ = false;
};

std::uint64_t InputSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  return 0;
}

}  // namespace

unsigned ThreadCount(unsigned threads) {
  if (threads > 0) return threads;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

Stats Run(int inputFd, const Sink& sink, const HandlerFactory& factory, const Options& options) {
  Stats stats;
  const unsigned threads = ThreadCount(options.threads);
  Reader reader(inputFd, std::max<std::size_t>(1, options.chunkLines), options.firstLine);
  ProgressBar bar(options.progress, InputSize(inputFd));

  auto account = [&](const Result& r) {
    stats.lines += r.lines;
    stats.failed += r.failed;
    if (!stats.writeError && !sink(r.text)) stats.writeError = true;
    bar.Update(stats.lines, reader.bytesRead());
  };

  if (threads == 1) {
    const Handler handler = factory();
    while (!stats.writeError) {
      std::optional<Chunk> chunk = reader.Next();
      if (!chunk) break;
      account(Process(*chunk, handler));
    }
  } else {
    // The reading thread hands chunks to the workers. A worker whose chunk is the next to
    // go out writes it, and after it every chunk that is done and next in turn; the
    // others leave theirs and go on computing. So the results leave in input order, one
    // writer at a time, and the copying of the output is not all on the reading thread.
    // At most `limit` chunks are in flight, so memory stays bounded.
    const std::size_t limit = 4 * static_cast<std::size_t>(threads);
    std::mutex mutex;
    std::condition_variable workReady, room;
    std::deque<Chunk> queue;
    std::map<std::uint64_t, Result> done;
    std::uint64_t sent = 0, written = 0;
    bool writing = false, closing = false;
    auto finished = [&](std::uint64_t seq, Result r) {
      std::unique_lock lock(mutex);
      done.emplace(seq, std::move(r));
      if (writing) return;  // the writer takes it in turn
      writing = true;
      for (auto it = done.find(written); it != done.end(); it = done.find(written)) {
        Result next = std::move(it->second);
        done.erase(it);
        const bool failedBefore = stats.writeError;
        lock.unlock();
        // The counts and the bar are the writer's alone; the reading thread looks at the
        // counts only after the workers are joined.
        stats.lines += next.lines;
        stats.failed += next.failed;
        const bool ok = failedBefore || sink(next.text);
        bar.Update(stats.lines, reader.bytesRead());
        lock.lock();
        if (!ok) stats.writeError = true;
        ++written;
      }
      writing = false;
      lock.unlock();
      room.notify_all();
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        const Handler handler = factory();
        for (;;) {
          Chunk chunk;
          {
            std::unique_lock lock(mutex);
            workReady.wait(lock, [&] { return closing || !queue.empty(); });
            if (queue.empty()) return;
            chunk = std::move(queue.front());
            queue.pop_front();
          }
          finished(chunk.seq, Process(chunk, handler));
        }
      });

    for (;;) {
      {
        std::unique_lock lock(mutex);
        room.wait(lock, [&] { return stats.writeError || sent - written < limit; });
        if (stats.writeError) break;
      }
      std::optional<Chunk> chunk = reader.Next();
      if (!chunk) break;
      {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(*chunk));
        ++sent;
      }
      workReady.notify_one();
    }
    {
      // Everything sent is written (or the sink failed), then the workers end.
      std::unique_lock lock(mutex);
      room.wait(lock, [&] { return stats.writeError || written == sent; });
      closing = true;
      queue.clear();
    }
    workReady.notify_all();
    for (std::thread& t : pool) t.join();
  }
  if (!reader.error().empty()) {
    stats.readError = true;
    stats.error = reader.error();
  }
  return stats;
}

}  // namespace ravost::batch
