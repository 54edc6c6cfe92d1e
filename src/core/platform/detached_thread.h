#pragma once
// A thread that nobody joins: it ends when its work does.
#include <functional>

// Runs `work` on a new thread of its own and lets the thread go. Throws
// std::system_error when the system gives no thread; `work` must not throw.
void StartDetachedThread(std::function<void()> work);
