#pragma once
// Crossing to the user-interface (Qt main) thread.
#include <functional>

namespace kapro {

bool isUiThread();
// Runs fn on the UI thread and returns at once (fn runs later, in call order).
void queueOnUiThread(std::function<void()> fn);
// Runs fn on the UI thread and waits until it has run; runs it directly when already on it.
// An exception thrown by fn is rethrown in the caller.
void runOnUiThread(const std::function<void()>& fn);

} // namespace kapro
