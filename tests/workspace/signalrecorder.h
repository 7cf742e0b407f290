#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

#include <type_traits>

// Records the arguments of every emission of one signal, in the manner of QSignalSpy
// (which would pull in the QtTest module).
class SignalRecorder : public QObject, public QList<QVariantList> {
public:
    template <typename Sender, typename Object, typename... Args>
    SignalRecorder(Sender* sender, void (Object::*signal)(Args...))
    {
        QObject::connect(sender, signal, this, [this](Args... args) {
            append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...});
        });
    }
};
