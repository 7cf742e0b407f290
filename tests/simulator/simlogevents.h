#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The reset markers ("reset") and the executed events of a simulation log, in their order.
inline QStringList SimLogEvents(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {QStringLiteral("no log")};
    QStringList seen;
    for (const QString& line : QString::fromUtf8(in.readAll()).split('\n')) {
        if (line == "% reset")
            seen << QStringLiteral("reset");
        else if (line.contains(" event "))
            seen << line.section(" event ", 1);
    }
    return seen;
}
