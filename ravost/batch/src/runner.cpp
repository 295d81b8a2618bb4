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
#include <thread>
#include <vector>

namespace ravost::batch {

namespace {

// A run of whole lines, read straight into its own buffer, and the number of its first line.
struct Chunk {
  std::uint64_t seq = 0;
  std::uint64_t firstLine = 0;
  std::size_t size = 0;  // text[0, size): lines, each ended by '\n'; kLinePadding bytes follow
  std::string text;      // its room, kept for the next chunk
};

struct Result {
  std::string text;
  std::uint64_t lines = 0;
  std::uint64_t failed = 0;
};

// The results of a chunk's lines, into `r` (whose room is kept).
void Process(const Chunk& chunk, const Handler& handler, Result& r) {
  r.text.clear();
  r.lines = 0;
  r.failed = 0;
  r.text.reserve(chunk.size * 6);  // results are a few times longer than cases
  const char* p = chunk.text.data();
  const char* const end = p + chunk.size;
  std::uint64_t number = chunk.firstLine;
  while (p < end) {
    const char* const nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    std::string_view line(p, static_cast<std::size_t>(nl - p));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!handler(line, number, r.text)) ++r.failed;
    r.text += '\n';
    ++r.lines;
    ++number;
    p = nl + 1;
  }
}

std::uint64_t CountLines(const char* p, const char* end) {
  std::uint64_t lines = 0;
  while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
    ++lines;
    p = static_cast<const char*>(nl) + 1;
  }
  return lines;
}

// Reads the input into chunks of whole lines, about `chunkBytes` each: the part line at
// the end of a read is carried into the next chunk.
class Reader {
 public:
  Reader(int fd, std::size_t chunkBytes, std::uint64_t firstLine)
      : fd_(fd), chunkBytes_(chunkBytes), nextLine_(firstLine) {}

  // The next chunk into `c`, or false at the end (or on a read error: see error()).
  bool Next(Chunk& c) {
    std::string& t = c.text;
    const auto room = [&t](std::size_t n) {
      if (t.size() < n) t.resize(n);
    };
    room(carry_.size() + chunkBytes_ + kLinePadding);
    std::memcpy(t.data(), carry_.data(), carry_.size());
    std::size_t size = carry_.size();
    std::size_t scanned = size;  // the carried part holds no line end
    carry_.clear();
    while (!eof_) {
      room(size + chunkBytes_ + kLinePadding);
      ssize_t n;
      do {
        n = ::read(fd_, t.data() + size, chunkBytes_);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        error_ = std::strerror(errno);
        n = 0;
      }
      if (n == 0) {
        eof_ = true;
        break;
      }
      bytesRead_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
      size += static_cast<std::size_t>(n);
      if (const void* nl = ::memrchr(t.data() + scanned, '\n', size - scanned)) {
        const std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(nl) - t.data()) + 1;
        carry_.assign(t.data() + cut, size - cut);
        size = cut;
        break;
      }
      scanned = size;  // a line longer than a read: read on
    }
    if (size == 0) return false;
    if (t[size - 1] != '\n') {  // a last line without its line end
      room(size + 1 + kLinePadding);
      t[size++] = '\n';
    }
    std::memset(t.data() + size, ' ', kLinePadding);
    c.seq = seq_++;
    c.firstLine = nextLine_;
    c.size = size;
    nextLine_ += CountLines(t.data(), t.data() + size);
    return true;
  }

  std::uint64_t bytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
  const std::string& error() const { return error_; }

 private:
  int fd_;
  std::size_t chunkBytes_;
  std::string carry_;  // the start of a line the last read cut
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
  Reader reader(inputFd, std::max<std::size_t>(1, options.chunkBytes), options.firstLine);
  ProgressBar bar(options.progress, InputSize(inputFd));

  if (threads == 1) {
    const Handler handler = factory();
    Chunk chunk;
    Result r;
    while (!stats.writeError && reader.Next(chunk)) {
      Process(chunk, handler, r);
      stats.lines += r.lines;
      stats.failed += r.failed;
      if (!sink(r.text)) stats.writeError = true;
      bar.Update(stats.lines, reader.bytesRead());
    }
  } else {
    // The reading thread hands chunks to the workers. A worker whose chunk is the next to
    // go out writes it, and after it every chunk that is done and next in turn; the
    // others leave theirs and go on computing. So the results leave in input order, one
    // writer at a time, and the copying of the output is not all on the reading thread.
    // At most `limit` chunks are in flight, so memory stays bounded; their buffers go
    // round again (no allocation, no fresh pages, once the pipeline is full). A worker that
    // the system holds back keeps the chunk next in turn, and the others can run ahead of
    // it only as far as the limit: eight chunks a thread ride that out better than four.
    const std::size_t limit = 8 * static_cast<std::size_t>(threads);
    std::mutex mutex;
    std::condition_variable workReady, room;
    std::deque<Chunk> queue;
    std::map<std::uint64_t, Result> done;
    std::vector<Chunk> spareChunks;
    std::vector<Result> spareResults;
    std::uint64_t sent = 0, written = 0;
    bool writing = false, closing = false;
    auto finished = [&](std::uint64_t seq, Result& r) {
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
        spareResults.push_back(std::move(next));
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
        Chunk chunk;
        Result r;
        for (;;) {
          {
            std::unique_lock lock(mutex);
            if (!chunk.text.empty()) spareChunks.push_back(std::move(chunk));
            workReady.wait(lock, [&] { return closing || !queue.empty(); });
            if (queue.empty()) return;
            chunk = std::move(queue.front());
            queue.pop_front();
            if (!spareResults.empty()) {
              r = std::move(spareResults.back());
              spareResults.pop_back();
            }
          }
          Process(chunk, handler, r);
          finished(chunk.seq, r);
        }
      });

    for (;;) {
      Chunk chunk;
      {
        std::unique_lock lock(mutex);
        room.wait(lock, [&] { return stats.writeError || sent - written < limit; });
        if (stats.writeError) break;
        if (!spareChunks.empty()) {
          chunk = std::move(spareChunks.back());
          spareChunks.pop_back();
        }
      }
      if (!reader.Next(chunk)) break;
      {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(chunk));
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
