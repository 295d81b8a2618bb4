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
#include <string>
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
  std::size_t begin = 0;  // text[begin, size): lines, each ended by '\n'; kLinePadding bytes follow
  std::size_t size = 0;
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
  r.text.reserve((chunk.size - chunk.begin) * 6);  // results are a few times longer than cases
  const char* p = chunk.text.data() + chunk.begin;
  const char* const end = chunk.text.data() + chunk.size;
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
    c.begin = 0;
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

ssize_t PreadAll(int fd, char* to, std::size_t n, std::uint64_t at) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, to + got, n - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// A regular file cut into byte ranges that the workers read for themselves, each with
// `pread`, so that no thread copies the whole input. A range holds the lines that start in
// it: it skips the end of a line the range before holds and reads past its own end to
// finish its last line. The size is the file's at the start; a range that finds the file
// shorter ends there and says so (see Changed()).
class RangeReader {
 public:
  RangeReader(int fd, std::uint64_t begin, std::uint64_t end, std::size_t rangeBytes)
      : fd_(fd), begin_(begin), end_(end), bytes_(rangeBytes) {}

  std::uint64_t Ranges() const { return (end_ - begin_ + bytes_ - 1) / bytes_; }

  // The lines of range `k` into `c` (c.firstLine is left to the caller). False on a read
  // error (`error`) or when the file ended early; the lines read before are in `c`.
  bool Read(std::uint64_t k, Chunk& c, std::string& error) {
    const std::uint64_t a = begin_ + k * bytes_;
    const std::uint64_t b = std::min(end_, a + bytes_);
    const std::uint64_t from = k > 0 ? a - 1 : a;  // the byte before: does a line start at a?
    std::string& t = c.text;
    std::size_t want = static_cast<std::size_t>(b - from);
    if (t.size() < want + 1 + kLinePadding) t.resize(want + 1 + kLinePadding);
    c.begin = c.size = 0;
    bool whole = true;
    const ssize_t n = PreadAll(fd_, t.data(), want, from);
    if (n < 0) return Fail(error);
    std::size_t size = static_cast<std::size_t>(n);
    if (size < want) whole = false;  // the file is shorter than it was
    std::size_t start = 0;
    if (k > 0) {
      const void* nl = std::memchr(t.data(), '\n', size);
      if (!nl) return whole;  // no line starts here
      start = static_cast<std::size_t>(static_cast<const char*>(nl) - t.data()) + 1;
    }
    if (size == start) return whole;
    // Finish the last line past the range's end (a line longer than a range: read on).
    std::size_t scanned = size;
    if (whole && t[size - 1] != '\n') {
      for (;;) {
        constexpr std::size_t kStep = 4096;
        if (t.size() < size + kStep + 1 + kLinePadding) t.resize(std::max(2 * t.size(), size + kStep + 1 + kLinePadding));
        const ssize_t m = PreadAll(fd_, t.data() + size, kStep, from + size);
        if (m < 0) return Fail(error);
        size += static_cast<std::size_t>(m);
        if (const void* nl = std::memchr(t.data() + scanned, '\n', size - scanned)) {
          size = static_cast<std::size_t>(static_cast<const char*>(nl) - t.data()) + 1;
          break;
        }
        scanned = size;
        if (m == 0) break;  // the end of the file
      }
    }
    if (t[size - 1] != '\n') t[size++] = '\n';  // a last line without its line end
    std::memset(t.data() + size, ' ', kLinePadding);
    c.seq = k;
    c.begin = start;
    c.size = size;
    bytesRead_.fetch_add(b - a, std::memory_order_relaxed);
    return whole;
  }

  // The number of lines that start in range `k`, from its bytes alone: a line starts
  // at the range's first byte, or after each line end up to the byte before its last.
  std::uint64_t Count(std::uint64_t k, std::string& scratch) const {
    const std::uint64_t a = begin_ + k * bytes_;
    const std::uint64_t b = std::min(end_, a + bytes_);
    const std::uint64_t from = k > 0 ? a - 1 : a;
    scratch.resize(static_cast<std::size_t>(b - 1 - from));
    const ssize_t n = PreadAll(fd_, scratch.data(), scratch.size(), from);
    if (n <= 0) return k > 0 ? 0 : (n == 0 && scratch.empty() ? 1 : 0);
    return (k > 0 ? 0 : 1) + CountLines(scratch.data(), scratch.data() + n);
  }

  std::uint64_t bytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }

 private:
  bool Fail(std::string& error) const {
    error = std::strerror(errno);
    return false;
  }

  int fd_;
  std::uint64_t begin_, end_;
  std::size_t bytes_;
  std::atomic<std::uint64_t> bytesRead_ = 0;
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

// Chunks in flight a worker, at most: eight ride out a worker that the system holds back
// better than four; fewer do not make a worker's cases any cheaper.
constexpr std::size_t kChunksInFlight = 8;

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
  const std::size_t chunkBytes = std::max<std::size_t>(1, options.chunkBytes);
  Reader reader(inputFd, chunkBytes, options.firstLine);

  // A regular file is read by the workers themselves, range by range, from where the
  // descriptor stands to the end it had at the start.
  struct stat atStart {};
  const bool regular = ::fstat(inputFd, &atStart) == 0 && S_ISREG(atStart.st_mode);
  const off_t here = regular ? ::lseek(inputFd, 0, SEEK_CUR) : -1;
  const bool ranged = threads > 1 && here >= 0 && atStart.st_size > here;
  RangeReader ranges(inputFd, ranged ? static_cast<std::uint64_t>(here) : 0,
                     ranged ? static_cast<std::uint64_t>(atStart.st_size) : 0, chunkBytes);
  ProgressBar bar(options.progress, InputSize(inputFd));
  const auto bytesRead = [&] { return ranged ? ranges.bytesRead() : reader.bytesRead(); };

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
    // Chunks come either from the reading thread (a pipe, a terminal) or, for a regular
    // file, from the ranges each worker reads for itself; a range's first line number is
    // the sum of the lines of the ranges before it, chained from one to the next as soon as
    // each is counted. A worker whose chunk is the next to go out writes it, and after it
    // every chunk that is done and next in turn; the others leave theirs and go on
    // computing. So the results leave in input order, one writer at a time. At most
    // `limit` chunks are in flight, so memory stays bounded; their buffers go round again
    // (no allocation, no fresh pages, once the pipeline is full). A worker that the system
    // holds back keeps the chunk next in turn, and the others can run ahead of it only as
    // far as the limit.
    const std::size_t limit = kChunksInFlight * static_cast<std::size_t>(threads);
    std::mutex mutex;
    std::condition_variable workReady, room;
    std::deque<Chunk> queue;
    std::map<std::uint64_t, Result> done;
    std::vector<Chunk> spareChunks;
    std::vector<Result> spareResults;
    std::uint64_t sent = 0, written = 0;
    bool writing = false, closing = false;
    // The ranges: the next to claim, the first after a read that failed or found the file
    // cut short (nothing from it on is written), and the chain of line numbers.
    const std::uint64_t rangeCount = ranged ? ranges.Ranges() : 0;
    std::uint64_t claimed = 0, stopAt = rangeCount, chainedUpTo = 0, nextFirst = options.firstLine;
    std::vector<std::uint64_t> lineCounts(rangeCount), firstLines(rangeCount);
    std::vector<char> counted(rangeCount);
    bool shorter = false;
    auto finished = [&](std::uint64_t seq, Result& r) {
      std::unique_lock lock(mutex);
      done.emplace(seq, std::move(r));
      if (writing) return;  // the writer takes it in turn
      writing = true;
      for (auto it = done.find(written); it != done.end() && (!ranged || written < stopAt); it = done.find(written)) {
        Result next = std::move(it->second);
        done.erase(it);
        const bool failedBefore = stats.writeError;
        lock.unlock();
        // The counts and the bar are the writer's alone; the reading thread looks at the
        // counts only after the workers are joined.
        stats.lines += next.lines;
        stats.failed += next.failed;
        const bool ok = failedBefore || sink(next.text);
        bar.Update(stats.lines, bytesRead());
        lock.lock();
        spareResults.push_back(std::move(next));
        if (!ok) stats.writeError = true;
        ++written;
      }
      writing = false;
      lock.unlock();
      room.notify_all();
    };
    // The next chunk for a worker into `chunk`, or false when there is no more.
    auto take = [&](Chunk& chunk, Result& r, std::string& scratch) {
      std::unique_lock lock(mutex);
      if (!spareResults.empty()) {
        r = std::move(spareResults.back());
        spareResults.pop_back();
      }
      if (!ranged) {
        if (!chunk.text.empty()) spareChunks.push_back(std::move(chunk));
        workReady.wait(lock, [&] { return closing || !queue.empty(); });
        if (queue.empty()) return false;
        chunk = std::move(queue.front());
        queue.pop_front();
        return true;
      }
      room.wait(lock, [&] { return stats.writeError || claimed >= stopAt || claimed - written < limit; });
      if (stats.writeError || claimed >= stopAt) return false;
      const std::uint64_t k = claimed++;
      lock.unlock();
      std::string error;
      const bool whole = ranges.Read(k, chunk, error);
      const std::uint64_t lines = CountLines(chunk.text.data() + chunk.begin, chunk.text.data() + chunk.size);
      lock.lock();
      if (!whole) {
        if (!error.empty() && stats.error.empty()) stats.error = error;
        if (error.empty()) shorter = true;
        stopAt = std::min(stopAt, k + 1);
        room.notify_all();
      }
      // A range counted already (by a worker that needed it) must count as many lines as
      // its own reading found; otherwise the file changed between the two.
      if (counted[k] && lineCounts[k] != lines) shorter = true;
      if (!counted[k]) lineCounts[k] = lines;
      counted[k] = 1;
      // The ranges before this one whose workers have not counted them yet (a worker the
      // system holds back) are counted here rather than waited for.
      for (;;) {
        for (; chainedUpTo < rangeCount && counted[chainedUpTo]; ++chainedUpTo) {
          firstLines[chainedUpTo] = nextFirst;
          nextFirst += lineCounts[chainedUpTo];
        }
        if (chainedUpTo > k) break;
        const std::uint64_t j = chainedUpTo;
        lock.unlock();
        const std::uint64_t n = ranges.Count(j, scratch);
        lock.lock();
        if (!counted[j]) {
          lineCounts[j] = n;
          counted[j] = 1;
        }
      }
      chunk.seq = k;
      chunk.firstLine = firstLines[k];
      return true;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        const Handler handler = factory();
        Chunk chunk;
        Result r;
        std::string scratch;
        while (take(chunk, r, scratch)) {
          Process(chunk, handler, r);
          finished(chunk.seq, r);
        }
      });

    for (; !ranged;) {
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
    if (!ranged) {
      // Everything sent is written (or the sink failed), then the workers end.
      std::unique_lock lock(mutex);
      room.wait(lock, [&] { return stats.writeError || written == sent; });
      closing = true;
      queue.clear();
    }
    workReady.notify_all();
    for (std::thread& t : pool) t.join();
    if (ranged) {
      // Leave the descriptor where a reader of the whole would, and say so if the file
      // changed while it was read: what was read is written, in order, but it is not the
      // file as it is now.
      ::lseek(inputFd, 0, SEEK_END);
      struct stat atEnd {};
      const bool gone = ::fstat(inputFd, &atEnd) != 0;
      if (stats.error.empty() &&
          (shorter || gone || atEnd.st_size != atStart.st_size ||
           atEnd.st_mtim.tv_sec != atStart.st_mtim.tv_sec || atEnd.st_mtim.tv_nsec != atStart.st_mtim.tv_nsec)) {
        stats.error = "the file changed while it was read (" + std::to_string(atStart.st_size) + " bytes at the start, " +
                      std::to_string(atEnd.st_size) + " at the end)";
      }
      if (!stats.error.empty()) stats.readError = true;
    }
  }
  if (!reader.error().empty()) {
    stats.readError = true;
    stats.error = reader.error();
  }
  return stats;
}

}  // namespace ravost::batch
