#pragma once

#include "platform/Application.h"

#include <QApplication>

namespace platform {

// The Qt application with the program's default error handling: an exception
// that leaves an event handler is shown in the platform's error box and ends
// that command; the event loop goes on.
class TMorkalineApplication : public QApplication {
public:
    TMorkalineApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The guard notify uses: runs work, shows any exception it throws and
    // then returns false.
    template <class F> static bool Guarded(F&& work) {
        try {
            return work();
        } catch (...) {
            Application().ShowException(std::current_exception());
            return false;
        }
    }
};

} // namespace platform
