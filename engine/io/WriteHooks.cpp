#include "engine/io/WriteHooks.h"

namespace engine {

namespace {

TWriteHook& Hook() {
    static TWriteHook hook;
    return hook;
}

} // namespace

void SetWriteHook(TWriteHook hook) {
    Hook() = std::move(hook);
}

void RunWriteHook(TWritePoint point, const std::string& tablePath) {
    if (const TWriteHook& hook = Hook())
        hook(point, tablePath);
}

} // namespace engine
