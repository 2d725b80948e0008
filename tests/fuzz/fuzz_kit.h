#pragma once

// What every fuzz target shares. A target is one function,
// LLVMFuzzerTestOneInput, built twice: with libFuzzer (clang, scripts/fuzz)
// and with replay_main.cpp, which feeds it every file of its committed corpus
// under the normal sanitizer build (CTest's fuzz.* tests).
//
// Besides not crashing, each target checks properties of what it parsed.
// A broken property, or an exception of a type the entry point does not
// document, aborts with a message: libFuzzer then keeps the input.

#include "platform/async/task.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>

namespace tunora::fuzz {

// Prints `what` and the exception being handled (if any), then aborts.
[[noreturn]] void fail(const char* what);

#define FUZZ_CHECK(condition)                                                \
    do {                                                                     \
        if (!(condition)) {                                                  \
            ::tunora::fuzz::fail(__FILE__ ": property broken: " #condition); \
        }                                                                    \
    } while (false)

// The input as bytes (not copied) and as text decoded from UTF-8.
inline QByteArrayView bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}
inline QString text(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(bytes(data, size));
}

template <typename E>
bool holds(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Runs `body`; an exception of one of the `Allowed` types is the entry
// point's documented answer to bad input and ends the run quietly, any other
// aborts. Gives whether the body ran to its end.
template <typename... Allowed, typename Body>
bool onlyThrows(const char* entryPoint, Body&& body) {
    try {
        body();
        return true;
    } catch (...) {
        if (!(holds<Allowed>(std::current_exception()) || ...)) {
            fail(entryPoint);
        }
        return false;
    }
}

// The one application object with its event loop, made on first use.
void ensureApplication();

// Runs the event loop until the task ends (at most `timeoutMs`, else aborts)
// and gives its result; its exception is rethrown.
namespace detail {
void runUntilDone(const bool& done, int timeoutMs);
template <typename T>
Task<> capture(Task<T> task, std::optional<T>& out, std::exception_ptr& error, bool& done) {
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
}  // namespace detail

template <typename T>
T run(Task<T> task, int timeoutMs = 10000) {
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = detail::capture(std::move(task), out, error, done);
    detail::runUntilDone(done, timeoutMs);
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*out);
}

}  // namespace tunora::fuzz
