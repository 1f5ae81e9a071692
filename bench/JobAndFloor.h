#pragma once
// Times a job and its floor (the least work the same job needs) in turn inside one benchmark loop, so that both
// meet the same caches, disk and clock speed. The job's time is the benchmark's own (manual) time; the floor's mean
// and the ratio of the two means become the counters "floor" (seconds) and "ratio".

#include <benchmark/benchmark.h>

#include <chrono>

namespace drovane::bench {

class JobAndFloor {
  public:
    explicit JobAndFloor(benchmark::State& state) : state_(state) {}
    ~JobAndFloor() { report(); }
    JobAndFloor(const JobAndFloor&) = delete;
    JobAndFloor& operator=(const JobAndFloor&) = delete;

    // Runs and times `body` as the job of this iteration.
    template <class Body>
    void job(Body&& body) {
        double seconds = timed(body);
        state_.SetIterationTime(seconds);
        jobSeconds_ += seconds;
        ++jobRuns_;
    }

    // Runs and times `body` as the floor of this iteration.
    template <class Body>
    void floor(Body&& body) {
        floorSeconds_ += timed(body);
        ++floorRuns_;
    }

    // The jobs run so far, and the mean seconds of a job and of a floor (0 before the first).
    long jobRuns() const { return jobRuns_; }
    double meanJobSeconds() const { return mean(jobSeconds_, jobRuns_); }
    double meanFloorSeconds() const { return mean(floorSeconds_, floorRuns_); }

  private:
    template <class Body>
    static double timed(Body& body) {
        auto start = std::chrono::steady_clock::now();
        body();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    static double mean(double seconds, long runs) { return runs > 0 ? seconds / static_cast<double>(runs) : 0; }

    void report() {
        if (jobRuns_ == 0 || floorRuns_ == 0) return;
        double job = meanJobSeconds();
        double floor = meanFloorSeconds();
        state_.counters["floor"] = floor;
        state_.counters["ratio"] = floor > 0 ? job / floor : 0;
    }

    benchmark::State& state_;
    double jobSeconds_ = 0, floorSeconds_ = 0;
    long jobRuns_ = 0, floorRuns_ = 0;
};

}  // namespace drovane::bench
