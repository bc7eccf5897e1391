// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <mutex>
#include <utility>

namespace platform {

// A value that several threads read and replace whole, such as a handler that
// the main thread sets while workers copy it.
template <typename T>
class TGuarded
{
public:
    T Get() const
    {
        std::lock_guard guard(FLock);
        return FValue;
    }

    void Set(T AValue)
    {
        std::lock_guard guard(FLock);
        FValue = std::move(AValue);
    }

private:
    mutable std::mutex FLock;
    T FValue{};
};

} // namespace platform
