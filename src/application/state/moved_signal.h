#pragma once

#include <utility>

// Keeps what a property's change signal last told and sends the signal only when the value moved,
// so that a binding re-evaluates for what it reads and not for every change of its owner.
template <typename Owner, typename T>
void signalIfMoved(Owner *owner, T &told, T now, void (Owner::*signal)()) {
    if (told == now) return;
    told = std::move(now);
    emit(owner->*signal)();
}
