/*
 * Stops the program when a call arrives off the application object's thread; while no application
 * object exists, the check passes.
 */
#include "ui/MainThread.h"

#ifdef PAVO_MAIN_THREAD_CHECKS

#include <QCoreApplication>
#include <QThread>

namespace ui {

void assertMainThread(const char* where)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        qFatal("%s: called off the main thread (views and screens live on the main thread)", where);
}

} // namespace ui

#endif
