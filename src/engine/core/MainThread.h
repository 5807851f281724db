// Main-thread checks. QB_ASSERT_MAIN_THREAD(engine) aborts in debug builds when called from
// another thread than the one that created the engine; it compiles to nothing with NDEBUG.
#pragma once

#include <thread>

namespace engine {
[[noreturn]] void MainThreadViolation(const char* function);
}

#ifndef NDEBUG
#define QB_ASSERT_MAIN_THREAD(eng)                                                  \
    do {                                                                            \
        if (std::this_thread::get_id() != (eng).MainThreadId())                     \
            ::engine::MainThreadViolation(__func__);                                \
    } while (0)
#else
#define QB_ASSERT_MAIN_THREAD(eng) \
    do {                           \
    } while (0)
#endif
