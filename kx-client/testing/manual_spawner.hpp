// A spawner for the source worker that keeps every started job body, so a
// test runs the bodies when it likes, and the accessors of a polled result.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kx/client/source/source_worker.hpp"

namespace kx::client::source::worker_testing {

struct ManualSpawner {
    std::shared_ptr<std::deque<std::function<void()>>> bodies = std::make_shared<std::deque<std::function<void()>>>();
    std::shared_ptr<std::optional<std::string>> refuse = std::make_shared<std::optional<std::string>>();
    Spawner spawner() const {
        return [b = bodies, r = refuse](std::function<void()> body) -> std::expected<void, std::string> {
            if (*r) return std::unexpected(**r);
            b->push_back(std::move(body));
            return {};
        };
    }
    void run_next() const {
        auto body = std::move(bodies->front());
        bodies->pop_front();
        body();
    }
};

inline std::string error_of(const SourcePoll& p) {
    EXPECT_EQ(p.kind, SourcePoll::Kind::Finished);
    if (!p.result || !std::holds_alternative<std::string>(*p.result)) return "(no error)";
    return std::get<std::string>(*p.result);
}

// A copy: the poll is often a temporary.
template <class T>
T inspection_of(const SourcePoll& p) {
    EXPECT_EQ(p.kind, SourcePoll::Kind::Finished);
    if (p.result && std::holds_alternative<std::string>(*p.result)) ADD_FAILURE() << std::get<std::string>(*p.result);
    return std::get<T>(std::get<Inspection>(*p.result));
}

// Starts nothing else: runs the one started body and polls its result.
inline SourcePoll run_one(SourceWorker& worker, const ManualSpawner& s) {
    s.run_next();
    return worker.poll();
}

}  // namespace kx::client::source::worker_testing
