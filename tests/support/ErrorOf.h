#pragma once

#include "platform/Error.h"

#include <optional>
#include <QString>

namespace testsupport {

// The message of the platform::Error that call throws, or nothing when it returns.
template <typename Call> std::optional<QString> errorOf(Call call)
{
    try {
        call();
    } catch (const platform::Error& e) {
        return e.message();
    }
    return std::nullopt;
}

} // namespace testsupport
