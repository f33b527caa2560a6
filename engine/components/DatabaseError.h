#pragma once

#include "engine/EngineError.h"

#include <stdexcept>
#include <string>

namespace engine {

// The data components' error: the engine's message, or the component's own
// for a misuse (posting outside edit mode, a field that does not exist).
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string& message, DBIResult code = DBIERR_NONE)
        : std::runtime_error(EscapeControlBytes(message)), FCode(code) {}
    // The engine's result when the error came from the engine, else 0.
    DBIResult Code() const { return FCode; }

private:
    DBIResult FCode;
};

[[noreturn]] inline void DatabaseError(const std::string& message) {
    throw EDatabaseError(message);
}

// Runs an engine step and turns its TEngineError into EDatabaseError.
template <typename F> decltype(auto) EngineCall(F&& f) {
    try {
        return f();
    } catch (const TEngineError& e) {
        throw EDatabaseError(e.what(), e.Code());
    }
}

} // namespace engine
