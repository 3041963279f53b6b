/*
 * Plays a list of bot fights several at a time and returns their records in the order of the job
 * list. RunFarm hands the list either to a pool of threads that share one job counter, or to a
 * loop that forks a child per fight and reads its answer from a pipe. Both routes play the fight
 * with RunFightJob and put the record into the slot of its job. The first failure recorded keeps
 * new fights from starting and is thrown as FarmError once the threads are joined or the children
 * reaped.
 */
#include "app/balance/Farm.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/runner/FightRunner.h"
#include "services/RemoteConfig.h"

namespace balance {

FightRecord RunFightJob(const FightJob& job) {
  FightOptions options;
  options.level = job.level;
  options.seed = job.seed;
  options.maxSeconds = job.maxSeconds;
  options.input = "bot";
  options.settings = job.settingsFile;
  options.settingValues = job.settingValues;
  // The session must exist before the store is read, and the store is read before Run, so the
  // record holds the settings the fight began with and not what play may change.
  FightSession session(options);
  // The session's engine is the one running on this thread: its store is this fight's.
  const auto store = RemoteConfig::GetInstance().variables;
  FightRecord record = RecordFromReport(session.Run());
  record.settings = store;
  record.sweep = job.sweep;
  return record;
}

FarmMode DefaultFarmMode() {
  // Every engine keeps its run's state (remote store, services, input, pools) in
  // its own context, so engines side by side on threads never meet.
  return FarmMode::Threads;
}

namespace {

// Names a fight in error messages: seed 7 with key "speed" swept to 1.5 gives "fight with seed 7
// at speed=1.5".
std::string Describe(const FightJob& job) {
  std::string s = "fight with seed " + std::to_string(job.seed);
  if (job.sweep) s += " at " + job.sweep->key + "=" + job.sweep->value;
  return s;
}

std::vector<FightRecord> RunThreads(const std::vector<FightJob>& jobs, int workers, const FarmProgress& progress) {
  std::vector<std::optional<FightRecord>> results(jobs.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;
  size_t done = 0;
  std::string failure;
  bool badInput = false;

  auto work = [&] {
    for (;;) {
      if (stop) return;
      // The atomic increment gives each index to one thread, so results[i] has a single writer and
      // needs no lock. An index past the end means the list is used up.
      const size_t i = next++;
      if (i >= jobs.size()) return;
      std::string error;
      bool setup = false;
      try {
        results[i] = RunFightJob(jobs[i]);
      } catch (const FightSetupError& e) {
        error = e.what();  // names the file and reason; the same for every seed
        setup = true;
      } catch (const std::exception& e) {
        error = Describe(jobs[i]) + ": " + e.what();
      }
      // The lock covers failure, badInput and done. Setting stop under it as well keeps the
      // waiting thread from missing the change between testing its condition and going to sleep.
      std::lock_guard lock(mutex);
      if (!error.empty()) {
        if (failure.empty()) {
          failure = error;
          badInput = setup;
        }
        stop = true;
      }
      ++done;
      wake.notify_one();
    }
  };
  std::vector<std::thread> threads;
  // Three jobs with 8 workers start 3 threads; a worker count of 0 or less still starts one.
  const size_t count = std::min(jobs.size(), static_cast<size_t>(std::max(1, workers)));
  for (size_t t = 0; t < count; ++t) threads.emplace_back(work);
  {
    // Progress is reported from the calling thread only.
    std::unique_lock lock(mutex);
    size_t reported = 0;
    while (done < jobs.size() && !stop) {
      wake.wait(lock, [&] { return done != reported || stop; });
      while (reported < done) {
        ++reported;
        // The lock is dropped during the callback so that workers can go on recording results. If
        // done moves from 2 to 4 meanwhile, the loop reports 3 and then 4.
        lock.unlock();
        if (progress) progress(reported, jobs.size());
        lock.lock();
      }
    }
  }
  // Workers look at stop between fights, so after a failure this waits for fights already under
  // way to finish.
  for (auto& t : threads) t.join();
  if (!failure.empty()) throw FarmError(failure, badInput);
  std::vector<FightRecord> out;
  out.reserve(jobs.size());
  for (auto& r : results) out.push_back(std::move(*r));
  return out;
}

// A running fight process: fd is the read end of its pipe, job its index in the job list, and
// output the part of its answer read so far.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  size_t job = 0;
  std::string output;
};

// The child's answer on its pipe: 'R' and the record line, 'S' and the message
// of a bad file, or 'E' and the message of a failed fight.
[[noreturn]] void RunChild(const FightJob& job, int fd) {
  std::string message;
  int code = 0;
  try {
    message = "R" + RecordToJsonLine(RunFightJob(job));
  } catch (const FightSetupError& e) {
    message = std::string("S") + e.what();
    code = 3;
  } catch (const std::exception& e) {
    message = "E" + Describe(job) + ": " + e.what();
    code = 3;
  }
  // A write may take just part of the message, so the loop goes on from where it ended. No length
  // is sent: closing the pipe marks the end.
  const char* p = message.data();
  size_t left = message.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(4);
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  // No destructors or exit handlers: the parent's state is not this child's to tear down.
  _exit(code);
}

std::vector<FightRecord> RunProcesses(const std::vector<FightJob>& jobs, int workers, const FarmProgress& progress) {
  // Type registration is the same for every fight: do it once, before the children copy the process.
  RegisterGameTypes();
  std::vector<std::optional<FightRecord>> results(jobs.size());
  std::vector<Child> running;
  size_t next = 0, done = 0;
  std::string failure;
  bool badInput = false;
  const size_t limit = static_cast<size_t>(std::max(1, workers));

  // Each killed child is also waited for, since it would otherwise stay behind as a zombie. After
  // a full successful run the list is empty and this does nothing.
  auto stopAll = [&] {
    for (auto& c : running) {
      ::kill(c.pid, SIGKILL);
      ::close(c.fd);
      int status = 0;
      while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    running.clear();
  };

  while (done < jobs.size() && failure.empty()) {
    while (running.size() < limit && next < jobs.size()) {
      int fds[2];
      if (::pipe(fds) != 0) {
        failure = std::string("cannot create a pipe: ") + std::strerror(errno);
        break;
      }
      // Text still buffered in stdio would be copied into the child and could be printed twice.
      std::fflush(nullptr);
      const pid_t pid = ::fork();
      if (pid < 0) {
        failure = std::string("cannot start a fight process: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        break;
      }
      if (pid == 0) {
        ::close(fds[0]);
        for (auto& c : running) ::close(c.fd);
        RunChild(jobs[next], fds[1]);
      }
      ::close(fds[1]);
      // The parent has closed its write end by now. While any copy of it stayed open, here or in a
      // child forked later, the read below would not see the end of the answer.
      running.push_back({pid, fds[0], next, {}});
      ++next;
    }
    // With no child running, poll would have nothing to watch and would block forever.
    if (!failure.empty() || running.empty()) break;

    std::vector<pollfd> fds;
    for (const auto& c : running) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      failure = std::string("cannot wait for the fight processes: ") + std::strerror(errno);
      break;
    }
    // Going backwards keeps fds[i] and running[i] paired: erasing an entry shifts just the ones
    // after it, which have been handled already.
    for (size_t i = fds.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Child& c = running[i];
      char buffer[65536];
      const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        c.output.append(buffer, static_cast<size_t>(n));
        continue;
      }
      // End of the child's answer: collect it and its exit status.
      ::close(c.fd);
      int status = 0;
      while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
      }
      const FightJob& job = jobs[c.job];
      // The signal is tested first because a crashed child may have left part of an answer. 'E'
      // and 'S' come before the exit status test, since those children exit with 3 and their own
      // message says more.
      if (WIFSIGNALED(status)) {
        failure = Describe(job) + " crashed (" + strsignal(WTERMSIG(status)) + ")";
      } else if (!c.output.empty() && (c.output[0] == 'E' || c.output[0] == 'S')) {
        failure = c.output.substr(1);
        badInput = c.output[0] == 'S';
      } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || c.output.empty() || c.output[0] != 'R') {
        failure = Describe(job) + " ended without a result (exit status " +
                  std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
      } else {
        try {
          results[c.job] = RecordFromJsonLine(c.output.substr(1));
        } catch (const RecordError& e) {
          failure = Describe(job) + " gave an unreadable result: " + e.what();
        }
      }
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      if (!failure.empty()) break;
      ++done;
      if (progress) progress(done, jobs.size());
    }
  }
  stopAll();
  if (!failure.empty()) throw FarmError(failure, badInput);
  std::vector<FightRecord> out;
  out.reserve(jobs.size());
  for (auto& r : results) out.push_back(std::move(*r));
  return out;
}

}  // namespace

std::vector<FightRecord> RunFarm(const std::vector<FightJob>& jobs, int workers, FarmMode mode,
                                 const FarmProgress& progress) {
  if (jobs.empty()) return {};
  return mode == FarmMode::Threads ? RunThreads(jobs, workers, progress) : RunProcesses(jobs, workers, progress);
}

}  // namespace balance
