#pragma once

// Answering the modal file dialogs that code under test opens.

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace varnextest {

/// Runs respond on the next modal file dialog, again on later ticks while it stays open (a dialog
/// that is still setting itself up may ignore the first answer); rejects it after five seconds.
inline void respondToNextFileDialog(std::function<void(QFileDialog*)> respond)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    auto answered = std::make_shared<QPointer<QFileDialog>>();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, respond, ticks, answered] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (*ticks > 0 && (!dialog || dialog != answered->data())) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!dialog)
            return;
        *answered = dialog;
        if (++*ticks > 500) {
            dialog->reject();
            ADD_FAILURE() << "the dialog did not take the answer";
            return;
        }
        respond(dialog);
    });
    timer->start();
}

} // namespace varnextest
