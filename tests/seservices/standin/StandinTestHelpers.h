// Helpers shared by the stand-in's tests.
#pragma once

#include "seservices/automation/Automation.h"

#include <functional>

namespace standintest {

/// The code of the automation error that `call` fails with, or S_OK when it
/// does not fail.
inline int32_t codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const automation::AutomationError& e) {
        return e.Code();
    }
    return automation::S_OK;
}

} // namespace standintest
