// Turning records into output on several threads, written in order.
#ifndef SQLTABLES_CLI_ORDERED_RUNNER_H
#define SQLTABLES_CLI_ORDERED_RUNNER_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sqltables::cli {

// Converts records to output bytes on `threads` threads and writes the
// outputs in the order the records came in: the bytes written are those of
// one thread converting record after record. Records travel in batches;
// at most a window of batches is in flight, and Add waits while it is
// full, so memory stays bounded however long the input.
//
// The calling thread is one of the threads: it converts whenever it would
// wait for the others. With one thread every record is converted and
// written at once.
class OrderedRunner {
 public:
  // A record, with where it came from as Add was told.
  struct Record {
    std::string_view bytes;
    std::string_view source;
    long index;
  };
  // Appends the output of `record` to `out`. Runs on the worker threads:
  // it may touch no state that another record's conversion touches.
  using Convert = std::function<void(const Record& record, std::string& out)>;
  // Takes output bytes, in order, on the thread that calls Add.
  using Write = std::function<void(std::string_view bytes)>;
  // Told, in order and on the thread that calls Add, of a record whose
  // conversion threw; `record` counts from 1 over all records added. The
  // record writes nothing, and the others are not affected.
  using Failure = std::function<void(std::uint64_t record, const char* what)>;

  OrderedRunner(unsigned threads, Convert convert, Write write,
                Failure failure);
  ~OrderedRunner();  // calls Finish()
  OrderedRunner(const OrderedRunner&) = delete;
  OrderedRunner& operator=(const OrderedRunner&) = delete;

  // Hands in the next record, with where it came from (a file name, which
  // must stay valid until Finish, and an index there) for Convert. Its
  // bytes are taken: `record` is left with unspecified content, for the
  // caller to reuse.
  void Add(std::string& record, std::string_view source = {},
           long index = -1);

  // Hands in the records of `run`, each ended by a NUL byte (the last one
  // maybe not), numbered from `first_index` there; returns how many there
  // were. The bytes are taken as for Add, without a copy (reading in runs
  // keeps the thread that reads from copying every byte), and travel in
  // batches of the same limits as records added one by one.
  long AddRun(std::string& run, std::string_view source, long first_index);

  // Runs `action` on this thread once the outputs of every record added
  // before are written (headers, a message about an input).
  void AddInOrder(std::function<void()> action);

  // Writes every output still due; returns once all are written and the
  // threads have ended.
  void Finish();

 private:
  struct Batch;

  void ConvertRecord(const Record& record, std::uint64_t number,
                     std::string& out, Batch* failures_to);
  void Seal();
  void WriteDone(bool wait);
  void ConvertBatch(Batch& batch);
  void Work();

  Convert convert_;
  Write write_;
  Failure failure_;
  std::uint64_t records_ = 0;  // records added so far
  std::string out_;            // the output of a record, with one thread

  // With several threads: the window of batches, a ring. Batches below
  // `written_` are free; [written_, sealed_) are in flight, those from
  // `claimed_` on waiting for a thread; the batch at `sealed_` fills.
  std::vector<Batch> window_;
  std::uint64_t written_ = 0;
  std::uint64_t claimed_ = 0;
  std::uint64_t sealed_ = 0;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable batch_done_;
  std::vector<std::thread> threads_;
};

// The number of processors this process may run on, at least 1.
unsigned ProcessorCount();

}  // namespace sqltables::cli

#endif  // SQLTABLES_CLI_ORDERED_RUNNER_H
