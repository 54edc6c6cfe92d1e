/*
 * Runs work on a new, detached thread that nothing joins.
 */
#include "platform/detached_thread.h"

#include <thread>

void StartDetachedThread(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}
