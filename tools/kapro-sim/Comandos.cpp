/*
 * Turns escaped command-line text into raw bytes and carries lines between the console and the
 * program: input is read on a helper thread but handled on the main one, and output is flushed
 * line by line.
 */
#include "Comandos.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace kapro::sim {

QByteArray textoComEscapes(const QString& texto) {
    const QByteArray t = texto.toLatin1();
    QByteArray r;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept.
        if (t[i] != '\\' || i + 1 == t.size()) {
            r += t[i];
            continue;
        }
        const char c = t[++i];
        if (c == 'r')
            r += '\r';
        else if (c == 'n')
            r += '\n';
        else if (c == 't')
            r += '\t';
        else if (c == 'x' && i + 2 < t.size()) {
            // Here i is at the x: in "\x02" the digits at i + 1 and i + 2 give byte 2.
            r += static_cast<char>(t.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            r += c;
    }
    return r;
}

void lerComandos(std::function<void(const QString& linha)> fn) {
    std::thread([fn = std::move(fn)] {
        std::string linha;
        while (std::getline(std::cin, linha)) {
            const QString l = QString::fromStdString(linha).trimmed();
            // Queued, so fn runs in the main thread's event loop, in the order the lines came.
            QMetaObject::invokeMethod(
                qApp, [fn, l] { fn(l); }, Qt::QueuedConnection);
        }
    }).detach();
}

void anunciar(const QString& linha) {
    std::printf("%s\n", linha.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace kapro::sim
