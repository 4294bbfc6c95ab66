#pragma once

#include <QCoro/QCoroTask>

// The window's first frame. Work that need not be on it (a network fetch, for example) awaits it,
// so that frame waits for none of that work. The app holds the gate from before it makes its
// window until the window's first frame is on screen; where nobody holds it (tests, tools),
// awaiting it returns at once.
namespace first_frame {

void hold();
// Resumes every waiter, in the order they began to wait. Later calls do nothing.
void release();
bool isHeld();
QCoro::Task<> wait();

}  // namespace first_frame
