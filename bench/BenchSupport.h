// Benchmark pairs: one operation timed through the library and through the
// OpenCV call it wraps, on the same input, single-threaded and with OpenCV's
// default threads.
//
// Names are "<operation>/<wrapper|opencv>/<size>/<threads:1|threads:default>";
// scripts/bench pairs the two variants and prints their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <functional>
#include <string>

namespace zambench {

// A grey frame from the shared data folder, or an empty Mat when absent.
inline cv::Mat loadGrey(const std::string& name)
{
    return cv::imread(std::string(ZAM_TEST_DATA_DIR) + "/" + name, cv::IMREAD_GRAYSCALE);
}

// Registers `body` for one variant under both thread settings. The body runs
// the operation once per call.
inline void registerVariant(const std::string& operation, const std::string& variant,
                            const std::string& size, std::function<void()> body)
{
    for (const bool single : {true, false}) {
        const std::string name = operation + "/" + variant + "/" + size +
                                 (single ? "/threads:1" : "/threads:default");
        benchmark::RegisterBenchmark(name.c_str(), [body, single](benchmark::State& state) {
            const int before = cv::getNumThreads();
            cv::setNumThreads(single ? 1 : -1);
            for (auto _ : state)
                body();
            cv::setNumThreads(before);
        })->Unit(benchmark::kMicrosecond);
    }
}

inline void registerPair(const std::string& operation, const std::string& size,
                         std::function<void()> wrapper, std::function<void()> opencv)
{
    registerVariant(operation, "wrapper", size, std::move(wrapper));
    registerVariant(operation, "opencv", size, std::move(opencv));
}

}  // namespace zambench
