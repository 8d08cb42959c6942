#include "ordered_runner.h"

#include <sched.h>

#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace sqltables::cli {

namespace {

// A batch is sealed at this many records or bytes of records: large enough
// that the threads rarely meet at the lock, small enough to keep every
// thread busy on short inputs.
constexpr std::size_t kBatchRecords = 256;
constexpr std::size_t kBatchBytes = 256 << 10;
// Batches in flight per thread.
constexpr unsigned kBatchesPerThread = 4;

// Calls `visit(begin, end)` for each record of a run: the bytes up to each
// NUL, and those after the last NUL if any.
template <typename Visit>
void ForEachRecord(std::string_view run, Visit&& visit) {
  std::size_t begin = 0;
  while (begin < run.size()) {
    const void* nul = std::memchr(run.data() + begin, '\0', run.size() - begin);
    const std::size_t end =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) -
                                       run.data())
            : run.size();
    visit(begin, end);
    begin = end + 1;
  }
}

}  // namespace

struct OrderedRunner::Batch {
  std::string records;  // the records, end to end
  // A run read whole, shared by the batches its records were split into;
  // in place of `records` when set.
  std::shared_ptr<const std::string> run;
  // Where each record lies in `records` (or `run`), and where it came from.
  struct Place {
    std::size_t begin;
    std::size_t end;
    std::string_view source;
    long index;
  };
  std::vector<Place> places;
  std::uint64_t first_record = 0;  // the number of its first record
  std::function<void()> action;    // for a batch that holds an action
  std::string out;
  // Records whose conversion threw: where their output would have begun
  // in `out`, their number and the reason.
  struct Failure {
    std::size_t at;
    std::uint64_t record;
    std::string what;
  };
  std::vector<Failure> failures;
  bool done = false;

  std::string_view Bytes() const { return run ? *run : records; }

  // The bytes of the records it holds.
  std::size_t Size() const {
    return places.empty() ? 0 : places.back().end - places.front().begin;
  }

  void Clear() {
    records.clear();
    run.reset();
    places.clear();
    action = nullptr;
    out.clear();
    failures.clear();
    done = false;
  }
};

OrderedRunner::OrderedRunner(unsigned threads, Convert convert, Write write,
                             Failure failure)
    : convert_(std::move(convert)),
      write_(std::move(write)),
      failure_(std::move(failure)) {
  if (threads <= 1) return;
  window_.resize(static_cast<std::size_t>(threads) * kBatchesPerThread);
  // The calling thread converts too, whenever it would wait.
  threads_.reserve(threads - 1);
  for (unsigned i = 1; i < threads; ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

OrderedRunner::~OrderedRunner() { Finish(); }

void OrderedRunner::ConvertRecord(const Record& record,
                                  std::uint64_t number, std::string& out,
                                  Batch* failures_to) {
  const std::size_t start = out.size();
  try {
    convert_(record, out);
  } catch (const std::exception& e) {
    out.resize(start);
    if (failures_to) {
      failures_to->failures.push_back({start, number, e.what()});
    } else {
      failure_(number, e.what());
    }
  }
}

void OrderedRunner::Add(std::string& record, std::string_view source,
                        long index) {
  const std::uint64_t number = ++records_;
  if (window_.empty()) {
    out_.clear();
    ConvertRecord({record, source, index}, number, out_, nullptr);
    write_(out_);
    return;
  }
  Batch& batch = window_[sealed_ % window_.size()];
  if (batch.places.empty()) batch.first_record = number;
  const std::size_t begin = batch.records.size();
  if (batch.places.empty() && record.size() >= kBatchBytes) {
    batch.records.swap(record);  // a large record is taken, not copied
  } else {
    batch.records.append(record);
  }
  batch.places.push_back({begin, batch.records.size(), source, index});
  if (batch.places.size() >= kBatchRecords || batch.records.size() >= kBatchBytes) {
    Seal();
  }
}

long OrderedRunner::AddRun(std::string& run, std::string_view source,
                           long first_index) {
  if (window_.empty()) {
    long count = 0;
    ForEachRecord(run, [&](std::size_t begin, std::size_t end) {
      out_.clear();
      ConvertRecord({std::string_view(run).substr(begin, end - begin), source,
                     first_index + count++},
                    ++records_, out_, nullptr);
      write_(out_);
    });
    return count;
  }
  // The run is taken whole and shared by the batches it is split into at
  // the batch limits, as records added one by one would be: a run of a
  // million tiny records must not make a batch of a million outputs.
  Seal();
  auto shared = std::make_shared<std::string>();
  shared->swap(run);
  long count = 0;
  ForEachRecord(*shared, [&](std::size_t begin, std::size_t end) {
    Batch& batch = window_[sealed_ % window_.size()];
    if (batch.places.empty()) {
      batch.first_record = records_ + 1;
      batch.run = shared;
    }
    batch.places.push_back({begin, end, source, first_index + count++});
    ++records_;
    if (batch.places.size() >= kBatchRecords || batch.Size() >= kBatchBytes) {
      Seal();
    }
  });
  Seal();
  return count;
}

void OrderedRunner::AddInOrder(std::function<void()> action) {
  if (window_.empty()) {
    action();
    return;
  }
  Seal();
  window_[sealed_ % window_.size()].action = std::move(action);
  Seal();
}

// Hands the filling batch to the threads when it holds anything, then
// makes room for the next one.
void OrderedRunner::Seal() {
  Batch& batch = window_[sealed_ % window_.size()];
  if (batch.places.empty() && !batch.action) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++sealed_;
  }
  work_ready_.notify_one();
  WriteDone(false);
  // The batch after it reuses a slot of the ring: it must be written.
  while (sealed_ - written_ >= window_.size()) WriteDone(true);
}

// Writes the batches that are done, in order. With `wait`, the next one is
// waited for first; meanwhile this thread converts batches no other thread
// has taken.
void OrderedRunner::WriteDone(bool wait) {
  for (;;) {
    Batch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (written_ == sealed_) return;
      batch = &window_[written_ % window_.size()];
      while (wait && !batch->done && claimed_ < sealed_) {
        Batch& unclaimed = window_[claimed_++ % window_.size()];
        lock.unlock();
        ConvertBatch(unclaimed);
        lock.lock();
      }
      if (wait) {
        batch_done_.wait(lock, [batch] { return batch->done; });
      } else if (!batch->done) {
        return;
      }
    }
    wait = false;
    if (batch->action) {
      batch->action();
    } else {
      // Each failure is told where its record's output would have stood.
      const std::string_view out = batch->out;
      std::size_t from = 0;
      for (const Batch::Failure& failure : batch->failures) {
        write_(out.substr(from, failure.at - from));
        failure_(failure.record, failure.what.c_str());
        from = failure.at;
      }
      write_(out.substr(from));
    }
    batch->Clear();
    std::lock_guard<std::mutex> lock(mutex_);
    ++written_;
  }
}

// Converts the records of a batch taken from the window, and marks it done.
void OrderedRunner::ConvertBatch(Batch& batch) {
  std::uint64_t number = batch.first_record;
  const std::string_view records = batch.Bytes();
  for (const Batch::Place& place : batch.places) {
    const std::string_view bytes =
        records.substr(place.begin, place.end - place.begin);
    ConvertRecord({bytes, place.source, place.index}, number++, batch.out,
                  &batch);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.done = true;
  }
  batch_done_.notify_one();
}

void OrderedRunner::Work() {
  for (;;) {
    Batch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || claimed_ < sealed_; });
      if (claimed_ == sealed_) return;  // stopping, nothing left
      batch = &window_[claimed_++ % window_.size()];
    }
    ConvertBatch(*batch);
  }
}

void OrderedRunner::Finish() {
  if (window_.empty() || stopping_) return;
  Seal();
  while (written_ < sealed_) WriteDone(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

unsigned ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace sqltables::cli
